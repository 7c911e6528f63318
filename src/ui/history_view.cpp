#include "ui/history_view.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "model/history.h"
#include "model/outages.h"
#include "model/range_history.h"
#include "model/view.h"
#include "platform/local_time.h"
#include "ui/dialog_frame.h"
#include "ui/format.h"
#include "widgets/text.h"

namespace hostlark::ui {
namespace {

constexpr std::uint16_t WIDTH_PERCENT = 72;
constexpr std::uint16_t HEIGHT_PERCENT = 46;
constexpr std::array<HistoryRange, HISTORY_RANGE_COUNT> RANGES{
    HistoryRange::Last8h, HistoryRange::Last24h, HistoryRange::Last7d, HistoryRange::Last30d,
    HistoryRange::Last1y};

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
constexpr std::size_t LINK_FIGURES = 6;

// An estimate from the roll-ups' buckets reads as one.
std::string estimate_text(const std::optional<double>& ms, bool estimated) {
    if (!ms) return "—";
    return (estimated ? "≈" : "") + figure_text(ms) + " ms";
}

Line link_line(const RangeFigures& f, const Theme& theme) {
    const LinkFigures& link = f.link;
    const Rgb loss_colour = !link.loss_percent || *link.loss_percent == 0 ? theme.up
                            : link.received > 0                           ? theme.warn
                                                                          : theme.down;
    return Line({Span{"loss: ", fg(theme.text_dim)},
                 Span{link.loss_percent ? fixed(*link.loss_percent, 1) + "%" : std::string("—"),
                      fg_bold(loss_colour)},
                 Span{"   p95: ", fg(theme.text_dim)},
                 Span{estimate_text(link.p95_ms, f.link_estimated), fg_bold(theme.text_bright)},
                 Span{"   jitter: ", fg(theme.text_dim)},
                 Span{figure_text(link.jitter_ms) + (link.jitter_ms ? " ms" : ""),
                      fg_bold(theme.text_bright)}});
}

// How much of the range there is data for, and where it comes from when the log does not
// reach back far enough: the sums of whole hours (and days) before the log's rows begin.
Line coverage_line(const RangeFigures& f, HistoryRange range, const Theme& theme) {
    std::string text =
        "data for " + format_duration(f.covered) + " of " + history_range_label(range);
    if (f.source == RangeSource::Rollups)
        text += std::string(f.days_used ? ", daily and hourly" : ", hourly") + " sums before " +
                platform::format_local(f.rows_from, "%Y-%m-%d %H:%M");
    return Line(text, fg(theme.text_dim));
}

Line last_down_line(const RangeFigures& f, const Theme& theme) {
    Line line({Span{"last down: ", fg(theme.text_dim)}});
    if (!f.last_down) {
        line.spans.push_back(Span{"none", fg(theme.up)});
        return line;
    }
    std::string when;
    if (!f.last_down_period) {
        when = platform::format_local(*f.last_down, platform::TIMESTAMP_FORMAT);
    } else {
        // A sum says only which period held the down probe.
        const auto end = *f.last_down + period_length(*f.last_down_period);
        when = "between " + platform::format_local(*f.last_down, "%Y-%m-%d %H:%M") + " and " +
               platform::format_local(end, "%Y-%m-%d %H:%M");
    }
    line.spans.push_back(Span{std::move(when), fg(theme.down)});
    return line;
}

Span uptime_span(const std::optional<double>& uptime, const Theme& theme) {
    if (!uptime) return Span{"—", fg_bold(theme.text_dim)};
    return Span{fixed(*uptime, 2) + "%", fg_bold(uptime_colour(*uptime, theme))};
}

// The last day, week and month from the hours kept, whatever the range shows.
Line recent_line(const RecentUptime& recent, const Theme& theme) {
    return Line({Span{"uptime 24h: ", fg(theme.text_dim)}, uptime_span(recent.day, theme),
                 Span{"   7d: ", fg(theme.text_dim)}, uptime_span(recent.week, theme),
                 Span{"   30d: ", fg(theme.text_dim)}, uptime_span(recent.month, theme)});
}

Line axis_line(const mode::History& view, const Theme& theme) {
    const std::string label = history_range_label(view.range);
    if (!view.anchor)
        return Line({Span{"now →", fg(theme.text_dim)}, Span{"→ ", fg(theme.text_dim)},
                     Span{label, fg(theme.text_dim)}, Span{" ago", fg(theme.text_dim)}});
    return Line(platform::format_local(*view.anchor, "%Y-%m-%d %H:%M") + " →→ " + label + " before",
                fg(theme.text_dim));
}

}  // namespace

void draw_history_view(term::Buffer& buf, const App& app, const mode::History& view,
                       const DrawContext& ctx) {
    const Theme& theme = app.theme();
    const HostState* host =
        view.host_index < app.host_states.size() ? &app.host_states[view.host_index] : nullptr;

    const auto now = std::chrono::floor<std::chrono::seconds>(ctx.now);
    const HostHistory none;
    const HostHistory& kept = host && ctx.history ? *ctx.history : none;
    const std::string name = host ? host->name : std::string();
    const std::uint64_t interval_s = host ? host->interval_m * 60 : 0;
    const ViewFigures figures = view_figures(kept, app.pending_hours, name,
                                             RangeWindow{view.range, now, view.anchor}, interval_s);
    const RangeFigures& f = figures.range;
    const RecentUptime& recent = figures.recent;

    const std::string label = host ? std::string(host_label(*host)) : std::string();
    const std::string title = "history: " + label;

    std::size_t timeline = 10;
    std::vector<Line> lines{
        Line{},
        range_selector(view.range, theme),
        coverage_line(f, view.range, theme),
        Line{},
        Line({Span{"checks: ", fg(theme.text_dim)},
              Span{std::to_string(f.checks), fg_bold(theme.text_bright)},
              Span{"   up: ", fg(theme.text_dim)}, Span{std::to_string(f.ups), fg_bold(theme.up)},
              Span{"   down: ", fg(theme.text_dim)},
              Span{std::to_string(f.downs), fg_bold(theme.down)}}),
        Line({Span{"uptime: ", fg(theme.text_dim)}, uptime_span(f.uptime, theme),
              Span{"   avg latency: ", fg(theme.text_dim)},
              // Without a reply there is no latency to average.
              Span{f.avg_latency_ms ? fixed(*f.avg_latency_ms, 1) + " ms" : std::string("—"),
                   fg_bold(theme.text_bright)}}),
        last_down_line(f, theme),
        recent_line(recent, theme),
        Line{},
        Line({Span{"timeline: ", fg(theme.text_dim)}, Span{"▓", fg(theme.up)},
              Span{" up  ", fg(theme.text_dim)}, Span{"▓", fg(theme.down)},
              Span{" any down  ", fg(theme.text_dim)}, Span{NO_DATA_MARK, fg(theme.text_dim)},
              Span{" no data", fg(theme.text_dim)}}),
        Line{},  // the timeline: it takes the room the other lines leave
        axis_line(view, theme),
        Line{},
        Line(view.anchor ? "[←/→] range   [End] now   [o] outages   [Esc/h] close"
                         : "[←/→] range   [o] outages   [Esc/h] close",
             fg(theme.text_dim)),
    };
    // Only for probes of several echoes: rows of one have the share of downs for their loss and
    // no pairs of replies for a jitter, and the view of a log of them stays as it always was.
    if (f.several_echoes) {
        lines.insert(lines.begin() + LINK_FIGURES, link_line(f, theme));
        ++timeline;
    }
    const term::Rect area =
        dialog_rect(WIDTH_PERCENT, HEIGHT_PERCENT, needed_size(title, lines), buf.area());
    term::Rect inner = draw_dialog_frame(buf, area, title, theme.border, theme);
    lines[timeline] = timeline_line(f.timeline, inner.width, theme);
    render_lines(lines, inner, buf);
}

}  // namespace hostlark::ui
