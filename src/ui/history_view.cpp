#include "ui/history_view.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "model/history.h"
#include "model/view.h"
#include "platform/local_time.h"
#include "ui/dialog_frame.h"
#include "ui/format.h"
#include "widgets/text.h"

namespace hostlark::ui {
namespace {

constexpr std::uint16_t WIDTH_PERCENT = 72;
constexpr std::uint16_t HEIGHT_PERCENT = 46;
constexpr std::array<HistoryRange, 3> RANGES{HistoryRange::Last8h, HistoryRange::Last24h,
                                             HistoryRange::Last7d};

Line range_selector(HistoryRange current, const Theme& theme) {
    Line line({Span{"range: ", fg(theme.text_dim)}});
    for (std::size_t i = 0; i < RANGES.size(); ++i) {
        if (i > 0) line.spans.push_back(Span{"  ", {}});
        std::string item = std::string("[") + history_range_label(RANGES[i]) + "]";
        line.spans.push_back(Span{
            std::move(item), RANGES[i] == current ? fg_bold(theme.accent) : fg(theme.text_dim)});
    }
    return line;
}

// A slot with no outcome: neither colour, so that no data never reads as up or down.
constexpr const char* NO_DATA_MARK = "·";

Rgb uptime_colour(double uptime, const Theme& theme) {
    if (uptime >= 99) return theme.up;
    if (uptime >= 95) return theme.accent;
    return theme.down;
}

// The newest slots that fit `width` columns, newest leftmost as in the host table's graph, so
// that the axis "now →→ … ago" reads true. A space between marks when all of them fit so, one
// column a mark otherwise, so that as much of the range as possible shows.
Line timeline_line(const std::vector<TimelineBucket>& buckets, std::uint16_t width,
                   const Theme& theme) {
    const bool spaced = 2 * buckets.size() <= std::size_t{width} + 1;
    const std::size_t shown = std::min<std::size_t>(buckets.size(), width);
    Line line;
    for (std::size_t k = 0; k < shown; ++k) {
        if (spaced && k > 0) line.spans.push_back(Span{" ", {}});
        switch (buckets[buckets.size() - 1 - k]) {
            case TimelineBucket::Up:
                line.spans.push_back(Span{"▓", fg(theme.up)});
                break;
            case TimelineBucket::Down:
                line.spans.push_back(Span{"▓", fg(theme.down)});
                break;
            case TimelineBucket::NoData:
                line.spans.push_back(Span{NO_DATA_MARK, fg(theme.text_dim)});
                break;
        }
    }
    return line;
}

// Below the uptime and latency line.
constexpr std::size_t LINK_FIGURES = 5;

Line link_line(const LinkFigures& link, const Theme& theme) {
    const Rgb loss_colour = !link.loss_percent || *link.loss_percent == 0 ? theme.up
                            : link.received > 0                           ? theme.warn
                                                                          : theme.down;
    return Line(
        {Span{"loss: ", fg(theme.text_dim)},
         Span{link.loss_percent ? fixed(*link.loss_percent, 1) + "%" : std::string("—"),
              fg_bold(loss_colour)},
         Span{"   p95: ", fg(theme.text_dim)},
         Span{figure_text(link.p95_ms) + (link.p95_ms ? " ms" : ""), fg_bold(theme.text_bright)},
         Span{"   jitter: ", fg(theme.text_dim)},
         Span{figure_text(link.jitter_ms) + (link.jitter_ms ? " ms" : ""),
              fg_bold(theme.text_bright)}});
}

}  // namespace

void draw_history_view(term::Buffer& buf, const App& app, const mode::History& view,
                       const DrawContext& ctx) {
    const Theme& theme = app.theme();
    const HostState* host =
        view.host_index < app.host_states.size() ? &app.host_states[view.host_index] : nullptr;

    const auto cutoff = std::chrono::floor<std::chrono::seconds>(ctx.now) -
                        std::chrono::seconds(history_range_span_s(view.range));
    std::vector<HistoryEntry> entries;
    if (host && ctx.history) entries = *ctx.history;
    const HistoryStats stats = history_stats(entries, cutoff);
    std::erase_if(entries, [&](const HistoryEntry& e) { return e.at < cutoff; });
    const auto buckets = build_timeline(entries, cutoff, view.range);

    const std::string label = host ? std::string(host_label(*host)) : std::string();
    const std::string title = "history: " + label;

    Line last_down({Span{"last down: ", fg(theme.text_dim)}});
    if (stats.last_down)
        last_down.spans.push_back(Span{
            platform::format_local(*stats.last_down, platform::TIMESTAMP_FORMAT), fg(theme.down)});
    else
        last_down.spans.push_back(Span{"none", fg(theme.up)});

    std::size_t timeline = 8;
    std::vector<Line> lines{
        Line{},
        range_selector(view.range, theme),
        Line{},
        Line({Span{"checks: ", fg(theme.text_dim)},
              Span{std::to_string(stats.checks), fg_bold(theme.text_bright)},
              Span{"   up: ", fg(theme.text_dim)},
              Span{std::to_string(stats.ups), fg_bold(theme.up)},
              Span{"   down: ", fg(theme.text_dim)},
              Span{std::to_string(stats.downs), fg_bold(theme.down)}}),
        Line({Span{"uptime: ", fg(theme.text_dim)},
              stats.checks > 0
                  ? Span{fixed(stats.uptime, 2) + "%", fg_bold(uptime_colour(stats.uptime, theme))}
                  : Span{"—", fg_bold(theme.text_dim)},
              Span{"   avg latency: ", fg(theme.text_dim)},
              // Without a reply there is no latency to average.
              Span{stats.ups > 0 ? fixed(stats.avg_latency_ms, 1) + " ms" : std::string("—"),
                   fg_bold(theme.text_bright)}}),
        std::move(last_down),
        Line{},
        Line({Span{"timeline: ", fg(theme.text_dim)}, Span{"▓", fg(theme.up)},
              Span{" up  ", fg(theme.text_dim)}, Span{"▓", fg(theme.down)},
              Span{" any down  ", fg(theme.text_dim)}, Span{NO_DATA_MARK, fg(theme.text_dim)},
              Span{" no data", fg(theme.text_dim)}}),
        Line{},  // the timeline: it takes the room the other lines leave
        Line({Span{"now →", fg(theme.text_dim)}, Span{"→ ", fg(theme.text_dim)},
              Span{history_range_label(view.range), fg(theme.text_dim)},
              Span{" ago", fg(theme.text_dim)}}),
        Line{},
        Line("[←/→] change range   [Esc/h] close", fg(theme.text_dim)),
    };
    // Only for rows of several echoes: rows of one have the share of downs for their loss and no
    // pairs of replies for a jitter, and the view of a log of them stays as it always was.
    if (stats.several_echoes) {
        lines.insert(lines.begin() + LINK_FIGURES, link_line(stats.link, theme));
        ++timeline;
    }
    const term::Rect area =
        dialog_rect(WIDTH_PERCENT, HEIGHT_PERCENT, needed_size(title, lines), buf.area());
    term::Rect inner = draw_dialog_frame(buf, area, title, theme.border, theme);
    lines[timeline] = timeline_line(buckets, inner.width, theme);
    render_lines(lines, inner, buf);
}

}  // namespace hostlark::ui
