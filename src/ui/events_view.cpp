/*
 * Turns App's alert events into coloured lines and shows them in a scrollable dialog. draw_events
 * has event_line build one line per record, in the order App holds them, and gives the whole list
 * to draw_list_dialog, whose returned scroll it passes on.
 */
#include "ui/events_view.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ui/dialog_frame.h"
#include "ui/drawing.h"

namespace hostlark::ui {
namespace {

Rgb state_colour(const std::string& state, const Theme& theme) {
    if (state == "UP") return theme.up;
    if (state == "DOWN") return theme.down;
    if (state == "DEGRADED" || state == "FLAPPING") return theme.warn;
    // A state with no colour of its own, the empty one included, gets the plain text colour.
    return theme.text;
}

Line event_line(const AlertRecord& record, const Theme& theme) {
    Line line({Span{record.time + "  ", fg(theme.text_dim)}});
    if (!record.host.empty()) line.spans.push_back(Span{record.host + "  ", fg(theme.text_bright)});
    // The change is left out when both states are empty. With only a new state there is no arrow:
    // "" and "DOWN" read "DOWN", while "UP" and "DOWN" read "UP → DOWN".
    if (!record.from.empty() || !record.to.empty()) {
        line.spans.push_back(Span{record.from, fg(state_colour(record.from, theme))});
        if (!record.from.empty()) line.spans.push_back(Span{" → ", fg(theme.text_dim)});
        line.spans.push_back(Span{record.to + "  ", fg_bold(state_colour(record.to, theme))});
    }
    line.spans.push_back(Span{record.channel, fg(theme.accent)});
    if (!record.result.empty()) line.spans.push_back(Span{"  " + record.result, fg(theme.text)});
    return line;
}

}  // namespace

std::size_t draw_events(term::Buffer& buf, const App& app, const mode::Events& events) {
    const Theme& theme = app.theme();
    std::vector<Line> lines;
    for (const AlertRecord& record : app.alert_events)
        lines.push_back(event_line(record, theme));
    if (lines.empty()) lines.emplace_back("No alert events yet.", fg(theme.text_dim));
    const Line hint("[↑↓ PgUp PgDn] scroll   [Esc/l] close", fg(theme.text_dim));
    return draw_list_dialog(buf, "Alert events", lines, hint, events.scroll, 60, 100, theme);
}

}  // namespace hostlark::ui
