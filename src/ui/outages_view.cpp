#include "ui/outages_view.h"

#include <algorithm>
#include <string>
#include <vector>

#include "model/outage_list.h"
#include "platform/local_time.h"
#include "text/grapheme.h"
#include "ui/dialog_frame.h"
#include "ui/drawing.h"
#include "ui/format.h"

namespace hostlark::ui {
namespace {

constexpr std::uint16_t WIDTH_PERCENT = 90;
constexpr std::uint16_t HEIGHT_PERCENT = 80;
constexpr std::size_t MOST_HOST_COLUMNS = 24;
constexpr const char* TIME_FORMAT = "%Y-%m-%d %H:%M";
constexpr std::size_t TIME_COLUMNS = 16;
// "not monitored", or a day and time of the same year.
constexpr std::size_t END_COLUMNS = 13;
// The summary, a blank line and the column heads above the entries; the hint below.
constexpr std::size_t LINES_ABOVE = 3;

// `text` cut to `width` columns by whole clusters, then padded to them.
std::string fitted(const std::string& text, std::size_t width) {
    std::string out;
    std::size_t used = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t next = next_grapheme_boundary(text, pos);
        const std::string_view cluster(text.data() + pos, next - pos);
        const std::size_t w = term::text_width(cluster);
        if (used + w > width) break;
        out += cluster;
        used += w;
        pos = next;
    }
    return out + std::string(width - used, ' ');
}

// The end as far as its start leaves it unsaid: the time alone on the same day, the day and
// time in the same year, all of it otherwise; the list is read down its rows, not across.
std::string end_time(WallSeconds start, WallSeconds end) {
    const std::string a = platform::format_local(start, TIME_FORMAT);
    const std::string b = platform::format_local(end, TIME_FORMAT);
    if (a.substr(0, 10) == b.substr(0, 10)) return b.substr(11);
    if (a.substr(0, 4) == b.substr(0, 4)) return b.substr(5);
    return b;
}

std::string end_text(const Outage& outage) {
    // A run of periods ends with its last one, whatever came after.
    if (outage.resolution != OutageResolution::Probes)
        return end_time(outage.first_down, outage.last_down);
    if (outage.first_up) return end_time(outage.first_down, *outage.first_up);
    return outage_end_label(outage.ended);
}

struct Columns {
    std::size_t host = 4;
    std::size_t failed = 6;
};

Line entry_line(const OutageEntry& entry, const Columns& columns, bool selected,
                const Theme& theme) {
    const Outage& o = entry.outage;
    // The selected row in the selection's colours throughout, as the table's is.
    auto colour = [&](Rgb c) { return fg(selected ? theme.selection_fg : c); };
    const Rgb end_colour = o.ended == OutageEnd::Ongoing     ? theme.down
                           : o.ended == OutageEnd::Recovered ? theme.up
                                                             : theme.text_dim;
    std::string failed = std::to_string(o.probes);
    failed = std::string(columns.failed - std::min(columns.failed, failed.size()), ' ') + failed;
    Line line({Span{fitted(entry.label, columns.host) + "  ", colour(theme.text_bright)},
               Span{platform::format_local(o.first_down, TIME_FORMAT) + "  ", colour(theme.text)},
               Span{fitted(end_text(o), END_COLUMNS) + "  ", colour(end_colour)},
               Span{failed + "  ", colour(theme.text)},
               Span{outage_length_text(o), colour(o.blip ? theme.text_dim : theme.text)}});
    if (selected) line.style = colours(theme.selection_fg, theme.selection_bg);
    return line;
}

std::string summary_text(const mode::Outages& list, std::size_t shown, bool all_fit) {
    if (!list.loaded) return "reading the log and the roll-ups…";
    std::string text = count_of(shown, "outage", "outages") + ", newest first";
    if (!all_fit)
        text += " (" + std::to_string(list.cursor + 1) + " of " + std::to_string(shown) + ")";
    if (list.host) text += "   host: " + *list.host;
    text += "   group: " + (list.group ? *list.group : std::string("all"));
    if (const std::size_t hidden = hidden_blips(list); hidden > 0)
        text += "   " + count_of(hidden, "blip", "blips") + " hidden";
    else if (list.blips)
        text += "   blips shown";
    return text;
}

}  // namespace

std::size_t draw_outages(term::Buffer& buf, const App& app, const mode::Outages& list) {
    const Theme& theme = app.theme();
    const std::vector<const OutageEntry*> shown = shown_outage_entries(list);
    Columns columns;
    for (const OutageEntry* entry : shown) {
        columns.host = std::clamp<std::size_t>(term::text_width(entry->label), columns.host,
                                               MOST_HOST_COLUMNS);
        columns.failed = std::max(columns.failed, std::to_string(entry->outage.probes).size());
    }

    std::vector<Line> lines{
        Line(summary_text(list, shown.size(), true), fg(theme.text_dim)),
        Line{},
        Line(fitted("Host", columns.host) + "  " + fitted("Start", TIME_COLUMNS) + "  " +
                 fitted("End", END_COLUMNS) + "  " + std::string(columns.failed - 6, ' ') +
                 "Failed  Length",
             fg_bold(theme.text_dim)),
    };
    for (std::size_t i = 0; i < shown.size(); ++i)
        lines.push_back(entry_line(*shown[i], columns, i == list.cursor, theme));
    if (list.loaded && shown.empty())
        lines.emplace_back(hidden_blips(list) > 0 ? "No outages but blips ([b] shows them)."
                                                  : "No outages in the log or the roll-ups.",
                           fg(theme.text_dim));
    // The arrows are in the footer; the dialog keeps to what fits 80 columns.
    const Line hint("[Enter] history   [f] group   [b] blips   [E] export   [Esc/o] close",
                    fg(theme.text_dim));

    std::vector<Line> sizing = lines;
    sizing.push_back(hint);
    const std::string title = "Outages";
    const term::Rect area =
        dialog_rect(WIDTH_PERCENT, HEIGHT_PERCENT, needed_size(title, sizing), buf.area());
    const term::Rect inner = draw_dialog_frame(buf, area, title, theme.border, theme);
    if (inner.height == 0) return 0;

    // The entries scroll between the heads and the hint, as far as the selection needs.
    const std::size_t rows = inner.height > LINES_ABOVE + 1 ? inner.height - LINES_ABOVE - 1u : 1u;
    std::size_t scroll = std::min(list.scroll, shown.size() > rows ? shown.size() - rows : 0);
    if (list.cursor < scroll) scroll = list.cursor;
    if (list.cursor >= scroll + rows) scroll = list.cursor + 1 - rows;
    lines[0] = Line(summary_text(list, shown.size(), shown.size() <= rows), fg(theme.text_dim));
    std::vector<Line> drawn(lines.begin(), lines.begin() + LINES_ABOVE);
    for (std::size_t i = scroll; i < std::min(lines.size() - LINES_ABOVE, scroll + rows); ++i)
        drawn.push_back(lines[LINES_ABOVE + i]);
    render_lines(drawn, inner, buf);
    if (inner.height > 1)
        hint.render(
            term::Rect{inner.x, static_cast<std::uint16_t>(inner.bottom() - 1), inner.width, 1},
            buf);
    return scroll;
}

}  // namespace hostlark::ui
