/*
 * Lays the monitor's main screen out as a stack of rows and draws them into a terminal buffer from
 * the application's state. draw_main_screen decides by screen height which parts fit, splits the
 * buffer, builds the list of table rows for the frame, and passes that list to the statistics and
 * the table so that both agree. The App is read and not changed here: the table's scroll offset,
 * row count and clickable rows go back to the caller in a TableFrame. The size calculations for
 * the down box must match what is drawn in it, line for line, since the layout is fixed before any
 * part is drawn. Table rows are built for the visible window alone, with link figures worked out
 * when a column needs them.
 */
#include "ui/main_screen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "model/latency.h"
#include "model/link_quality.h"
#include "model/view.h"
#include "platform/local_time.h"
#include "ui/footer_warnings.h"
#include "ui/format.h"
#include "ui/key_table.h"
#include "ui/segments.h"
#include "ui/table_columns.h"
#include "ui/text_field.h"
#include "widgets/block.h"
#include "widgets/layout.h"
#include "widgets/table.h"

namespace hostlark::ui {
namespace {

// The UTF-8 bytes of the dash that stands in wherever a figure has no value yet.
constexpr const char* EM_DASH = "\xE2\x80\x94";
// The most hosts the down box names. With 8 down it names 6, and the other 2 are counted in one
// closing line.
constexpr std::size_t DOWN_BOX_LINES = 6;
// Shorter screens give the host table the banner's rows, then the margin and the statistics'
// borders: what is being watched comes before what frames it.
constexpr std::uint16_t BANNER_MIN_HEIGHT = 30;
// At 16 rows the margin takes 2, the framed statistics 3 and the footer 1, leaving 10. At 15 rows,
// without margin and borders, 13 are left.
constexpr std::uint16_t FRAMED_MIN_HEIGHT = 16;
// Two borders and three rows inside, of which draw_header fills two.
constexpr std::uint16_t BANNER_ROWS = 5;
// The fewest host rows the down box leaves the table; with its borders and headings, the
// table's least height.
constexpr std::size_t MIN_HOST_ROWS = 3;
// Two borders and the heading row, then the hosts: 6 rows in all.
constexpr std::uint16_t TABLE_MIN_HEIGHT = 3 + MIN_HOST_ROWS;

Block panel(const Theme& theme, Rgb border, std::optional<Line> title = std::nullopt) {
    return Block{fg(border), rgb(theme.background), std::move(title)};
}

void draw_header(term::Rect area, term::Buffer& buf, const Theme& theme) {
    panel(theme, theme.border).render(area, buf);
    std::vector<Line> lines{
        Line({Span{"((•O•))", fg_bold(theme.accent)}}, Alignment::Center),
        Line({Span{"▐ ", fg(theme.accent)}, Span{"hostlark", fg_bold(theme.text_bright)},
              Span{" ▌", fg(theme.accent)}},
             Alignment::Center),
    };
    render_lines(lines, Block::inner(area), buf);
}

// The hosts the table shows, and the selected one's place among them (0 when not shown).
struct ShownHosts {
    std::size_t count = 0;
    // Counted from 1, which is what leaves 0 free to mean "not shown".
    std::size_t place = 0;
};
// Group and status header rows are passed over, so both numbers count hosts, not table rows. Sizes
// taken from the view itself, as in the test for showing the place, do include headers.
ShownHosts shown_hosts(const App& app, const std::vector<ViewRow>& view) {
    ShownHosts shown;
    for (const ViewRow& row : view) {
        if (const auto* host = std::get_if<view_row::HostRow>(&row)) {
            ++shown.count;
            if (host->index == app.selected) shown.place = shown.count;
        }
    }
    return shown;
}

// The figures and the clock on the first row of `area`.
// `view` is the table's rows, built once a frame for the table and the figures alike.
void draw_stats_line(term::Rect area, term::Buffer& buf, const App& app, const DrawContext& ctx,
                     const std::vector<ViewRow>& view) {
    const Theme& theme = app.theme();

    const std::size_t n = app.host_states.size();
    // Counted over the whole host list, so a filter changes the "n of m" figure further on but not
    // these.
    const StatusCounts counts = count_statuses(app.host_states);
    Line figures({
        Span{"● ", fg(theme.up)},
        Span{std::to_string(counts.up) + " up", fg_bold(theme.up)},
        Span{"   ", {}},
        Span{"● ", fg(theme.down)},
        Span{std::to_string(counts.down) + " down", fg_bold(theme.down)},
        Span{"   ", {}},
    });
    if (counts.pending > 0) {
        figures.spans.push_back(Span{PENDING_SYMBOL, fg(theme.text_dim)});
        figures.spans.push_back(
            Span{std::to_string(counts.pending) + " pending", fg(theme.text_dim)});
        figures.spans.push_back(Span{"   ", {}});
    }
    // The share of the hosts answered for; with none yet there is no share to give.
    const std::size_t known = counts.up + counts.down;
    figures.spans.push_back(Span{"◐ ", fg(theme.accent)});
    figures.spans.push_back(Span{
        (known > 0 ? std::to_string(up_percent(counts.up, known)) : std::string(EM_DASH)) + "% up",
        fg_bold(theme.text_bright)});
    // With a filter on, what the table shows against the whole list.
    const ShownHosts shown = shown_hosts(app, view);
    std::string hosts = count_of(n, "host", "hosts");
    if (app.group_filter || !app.text_filter.empty())
        hosts = std::to_string(shown.count) + " of " + hosts;
    figures.spans.push_back(Span{"  ·  " + hosts, fg(theme.text_dim)});
    // "17/300" when the list is longer than the table showed in the last frame.
    if (app.table_page > 0 && view.size() > app.table_page && shown.place > 0)
        figures.spans.push_back(
            Span{"  ·  " + std::to_string(shown.place) + "/" + std::to_string(shown.count),
                 fg(theme.text_dim)});
    Line clock({Span{platform::format_local(ctx.now, "%H:%M:%S"), fg(theme.text_dim)},
                Span{" · ", fg(theme.separator)}, Span{theme.name, fg(theme.accent)}},
               Alignment::Right);

    // Each part as wide as its text, with a blank column between them. When the panel is too
    // narrow the clock gives way first: the figures are what the panel is for.
    const auto left =
        static_cast<std::uint16_t>(std::min<std::uint32_t>(figures.width() + 1u, UINT16_MAX));
    // `left` includes the blank column and is capped before it is narrowed to 16 bits, so very
    // long figures cannot wrap round to a small width.
    const std::array<Constraint, 2> parts{Length{left}, Min{clock.width()}};
    auto halves = split(area, Direction::Horizontal, parts);
    figures.render(halves[0], buf);
    clock.render(halves[1], buf);
}

void draw_stats(term::Rect area, term::Buffer& buf, const App& app, const DrawContext& ctx,
                const std::vector<ViewRow>& view, Line title) {
    panel(app.theme(), app.theme().border, std::move(title)).render(area, buf);
    draw_stats_line(Block::inner(area), buf, app, ctx, view);
}

// Lists the first `listed` of the `down` hosts.
void draw_down_box(term::Rect area, term::Buffer& buf, const App& app,
                   const std::vector<std::size_t>& down, std::size_t listed) {
    const Theme& theme = app.theme();
    Line title({Span{" ▐ ", fg(theme.down)}, Span{"down now", fg_bold(theme.text_bright)},
                Span{" ▌ ", fg(theme.down)},
                Span{count_of(down.size(), "host", "hosts") + " ", fg(theme.down)}});
    // The frame is drawn first and the text goes inside it afterwards.
    panel(theme, theme.down, std::move(title)).render(area, buf);

    std::vector<Line> lines;
    // Both bounds are needed: `listed` may be lower than the number of hosts down when the box is
    // short of room.
    for (std::size_t k = 0; k < down.size() && k < listed; ++k) {
        const HostState& h = app.host_states[down[k]];
        Line line(
            {Span{"● ", fg(theme.down)}, Span{std::string(host_label(h)), fg(theme.text_bright)}});
        if (h.alias) line.spans.push_back(Span{" (" + h.name + ")", fg(theme.text_dim)});
        line.spans.push_back(Span{"   ", {}});
        line.spans.push_back(Span{h.group, fg(theme.text_dim)});
        line.spans.push_back(Span{" · ", fg(theme.separator)});
        line.spans.push_back(Span{std::to_string(h.interval_m) + "m", fg(theme.text_dim)});
        line.spans.push_back(Span{" · ", fg(theme.separator)});
        line.spans.push_back(Span{fixed(uptime_percent(h), 1) + "% up", fg(theme.uptime)});
        lines.push_back(std::move(line));
    }
    // Takes the extra row that down_box_height adds when hosts are left out. With 8 down and 6
    // listed it reads "… 2 more down".
    if (down.size() > listed)
        lines.emplace_back("… " + std::to_string(down.size() - listed) + " more down",
                           fg(theme.text_dim));
    if (down.empty())
        lines.push_back(Line({Span{"● ", fg(theme.up)}, Span{"all hosts up", fg(theme.text_dim)}}));
    render_lines(lines, Block::inner(area), buf);
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when one is added. Last leaves the switch and shares the final return.
const char* latency_heading(LatencyFigures shown) {
    switch (shown) {
        case LatencyFigures::Last:
            break;
        case LatencyFigures::MedianP95:
            return "Med · p95";
        case LatencyFigures::JitterDeviation:
            return "Jit · σ";
    }
    return "Latency";
}

// Whole milliseconds as the history and the log count them; a reply under a millisecond says
// so rather than reading as the 0 or 1 it rounds to.
std::string latency_text(double latency_ms) {
    // Exactly 0 does not pass this test and is formatted as a whole number; 0.4 gives "<1 ms".
    if (latency_ms > 0 && latency_ms < 1) return "<1 ms";
    return std::to_string(whole_milliseconds(latency_ms)) + " ms";
}

// Works down from the surest knowledge to the least: a confirmed degraded state, then up or down,
// then an unfinished streak, then the result of an earlier run, and last "WAIT". The order
// matters, since each later text stands for a host about which nothing better is known.
Line status_cell(const HostState& h, const AlertSettings& alerts, const Theme& theme) {
    // A streak that has not confirmed a change yet is shown in the colour of what is confirmed.
    const std::string streak = streak_label(h.alert, alert_rules(alerts, HostConfig{}));
    // A running streak replaces the word but keeps the colour passed in. The confirmed word is
    // bold and the streak is not, which tells the two apart.
    auto state = [&](const char* label, Rgb colour) {
        if (!streak.empty()) return Line({Span{"● ", fg(colour)}, Span{streak, fg(colour)}});
        return Line({Span{"● ", fg(colour)}, Span{label, fg_bold(colour)}});
    };
    // Degraded has to be picked out here because the status switch below has no such case. The
    // other confirmed states fall through to it.
    switch (h.alert.confirmed) {
        case Confirmed::Degraded:
            return state("DEGRADED", theme.warn);
        case Confirmed::Up:
        case Confirmed::Down:
        case Confirmed::Pending:
            break;
    }
    switch (host_status(h)) {
        case HostStatus::Up:
            return state("UP", theme.up);
        case HostStatus::Down:
            return state("DOWN", theme.down);
        case HostStatus::Pending:
            break;
    }
    // With nothing confirmed there is no state colour to keep, so the streak takes the warning
    // colour beside the pending symbol.
    if (!streak.empty())
        return Line({Span{PENDING_SYMBOL, fg(theme.text_dim)}, Span{streak, fg(theme.warn)}});
    // What the log last said, dimmed: it is from before this run.
    if (h.earlier_up)
        return Line({Span{"● ", fg(theme.text_dim)},
                     Span{*h.earlier_up ? "UP" : "DOWN", fg(theme.text_dim)}});
    return Line({Span{PENDING_SYMBOL, fg(theme.text_dim)}, Span{"WAIT", fg(theme.text_dim)}});
}

// What a host row draws from beyond the host itself.
struct RowContext {
    // Held by reference, as the alert settings are: a context must not outlive the App it was made
    // from. host_row makes one for each row and drops it on return.
    const Theme& theme;
    const AlertSettings& alerts;
    LatencyFigures latency;
    std::size_t window;  // the probes the figures run over
    bool muted = false;
};

Line latency_cell(const HostState& h, const LinkFigures& f, const RowContext& ctx) {
    const Theme& theme = ctx.theme;
    switch (ctx.latency) {
        case LatencyFigures::Last:
            break;
        case LatencyFigures::MedianP95:
            // The median alone decides whether there is anything to show; the 95th percentile is
            // passed on to figure_text as it is.
            if (!f.median_ms) return Line(std::string(EM_DASH), fg(theme.text));
            return Line(figure_text(f.median_ms) + " · " + figure_text(f.p95_ms) + " ms",
                        fg(theme.text));
        case LatencyFigures::JitterDeviation:
            // The dash needs both figures to be missing. When just one is, the cell still shows
            // the pair.
            if (!f.jitter_ms && !f.stddev_ms) return Line(std::string(EM_DASH), fg(theme.text));
            return Line(figure_text(f.jitter_ms) + " · " + figure_text(f.stddev_ms) + " ms",
                        fg(theme.text));
    }
    // The newest probe's time whenever it was answered, confirmed or not: a streak towards up
    // has a latency to show.
    return Line(h.last_up ? latency_text(h.latency_ms) : std::string(EM_DASH), fg(theme.text));
}

Line loss_cell(const LinkFigures& f, const Theme& theme) {
    const std::optional<double>& loss = f.loss_percent;
    Rgb colour = theme.text_dim;
    // Some loss is a warning while replies still come in, and takes the down colour when none were
    // received. An unknown loss and a loss of zero both stay dim.
    if (loss && *loss > 0) colour = f.received > 0 ? theme.warn : theme.down;
    return Line(loss_text(loss), fg(colour));
}

// Turns one column of one host into a cell. `figures` is empty when host_row found that no column
// needs it.
Line host_cell(const HostState& h, const TableColumn& column, const RowContext& ctx,
               const std::optional<LinkFigures>& figures) {
    const Theme& theme = ctx.theme;
    switch (column.column) {
        case Column::Host: {
            Line line({Span{std::string(host_label(h)), fg(theme.text_bright)}});
            // Said after the name, where a narrow column cuts them first.
            if (h.alert.flapping) line.spans.push_back(Span{" flapping", fg(theme.warn)});
            if (ctx.muted) line.spans.push_back(Span{" muted", fg(theme.text_dim)});
            return line;
        }
        case Column::Ip:
            // Filled just for hosts with an alias; the others leave it blank.
            return Line(h.alias ? h.name : std::string(), fg(theme.text_dim));
        case Column::Status:
            return status_cell(h, ctx.alerts, theme);
        case Column::Latency:
            // An empty LinkFigures stands in when none were worked out. That happens only while
            // the last latency is shown, and then latency_cell does not read them.
            return latency_cell(h, figures.value_or(LinkFigures{}), ctx);
        case Column::Loss:
            return loss_cell(figures.value_or(LinkFigures{}), theme);
        case Column::Interval:
            return Line(std::to_string(h.interval_m) + "m", fg(theme.text_dim));
        case Column::Uptime:
            // Before the first check there is no uptime to give, so the dash is shown rather than
            // a percentage.
            return Line(h.checks > 0 ? fixed(uptime_percent(h), 1) + "%" : std::string(EM_DASH),
                        fg(theme.uptime));
        case Column::Group:
            return Line(h.group, fg(theme.text_dim));
        case Column::History:
            // The graph pads itself to the column's full width, so the width from table_columns
            // must be passed on unchanged.
            return history_graph(h.history, h.probes, column.width, theme);
    }
    return Line();
}

// `i` is an index into host_states, not a table row, and is not checked here: the caller must take
// it from a view built from the same App.
Row host_row(const App& app, std::size_t i, const std::vector<TableColumn>& columns) {
    const Theme& theme = app.theme();
    const HostState& h = app.host_states[i];
    // The same index reads host_states and config.hosts, so the two lists must keep the same
    // order. A host beyond the end of config.hosts counts as not muted.
    const RowContext ctx{theme, app.config.alerts, app.latency_figures,
                         figure_window(app.config.graph_width),
                         i < app.config.hosts.size() && app.config.hosts[i].mute};
    // Worked out only where a column shows them.
    std::optional<LinkFigures> figures;
    // The median and jitter modes need the figures for the latency column; a loss column needs
    // them in any mode.
    const bool wanted =
        ctx.latency != LatencyFigures::Last ||
        std::ranges::any_of(columns, [](const TableColumn& c) { return c.column == Column::Loss; });
    // Run over the newest probes within the window, which is derived from the configured graph
    // width.
    if (wanted) figures = link_figures(newest_probes(h, ctx.window));
    Row row;
    row.style = i == app.selected ? colours(theme.selection_fg, theme.selection_bg)
                                  : colours(theme.text, theme.background);
    row.cells.reserve(columns.size());
    // One cell for each column in the same order, because the table matches cells to widths by
    // position.
    for (const TableColumn& column : columns)
        row.cells.push_back(host_cell(h, column, ctx, figures));
    return row;
}

// Header rows and the empty-list row are one line that is not a host's Host cell: cut to
// that column it would lose its counts or its hint.
Row spanning_row(Line line, term::Style style = {}) {
    Row row;
    row.style = style;
    row.cells.push_back(std::move(line));
    row.spans = true;
    return row;
}

Row header_row(const App& app, const std::string& label) {
    return spanning_row(table_header_line(app, label), bg(app.theme().background));
}

}  // namespace

Line table_header_line(const App& app, const std::string& label) {
    const Theme& theme = app.theme();
    // Status headers are recognised by their exact text, so these words must stay the same as the
    // labels put into the view. Any other label is looked up as a group.
    const bool is_up = label == "Up";
    const bool is_down = label == "Down";
    const bool is_pending = label == "Pending";
    const Rgb label_colour = is_up        ? theme.up
                             : is_down    ? theme.down
                             : is_pending ? theme.text_dim
                                          : theme.text_bright;

    Line line({Span{"── ", fg(theme.separator)}, Span{label, fg_bold(label_colour)},
               Span{" ── ", fg(theme.separator)}});
    if (is_up || is_down || is_pending) {
        // Counted from the host list and not from the rows under this header, so a filter does not
        // change the number.
        const StatusCounts counts = count_statuses(app.host_states);
        const std::size_t k = is_up ? counts.up : is_down ? counts.down : counts.pending;
        line.spans.push_back(Span{count_of(k, "host", "hosts"), fg(theme.text_dim)});
    } else {
        // effective_group decides membership, not the raw group field, so that the match is made
        // on the same kind of name as the label.
        StatusCounts group;
        for (const HostState& h : app.host_states)
            if (effective_group(h) == label) group.add(h);
        // Adds one count and leaves out zeros. The line starts with three spans (rule, label,
        // rule), so more than three means a figure is already there and needs a separator. For a
        // group "web" with 2 up, none down and 1 pending, the result is "── web ── 2 up · 1
        // pending" before the closing rule.
        auto figure = [&](std::size_t k, const char* word, Rgb colour) {
            if (k == 0) return;
            if (line.spans.size() > 3) line.spans.push_back(Span{" · ", fg(theme.separator)});
            line.spans.push_back(Span{std::to_string(k) + word, fg(colour)});
        };
        figure(group.up, " up", theme.up);
        figure(group.down, " down", theme.down);
        figure(group.pending, " pending", theme.text_dim);
    }
    // The separator goes between the figures only; the rule ends the line, a blank after them.
    const bool figures = line.spans.size() > 3;
    line.spans.push_back(Span{figures ? " ──────────" : "──────────", fg(theme.separator)});
    return line;
}

namespace {

// Draws the frame, headings and visible rows, and reports where the hosts ended up on screen. The
// columns are chosen first, because the headings, the widths and the cells all follow from them.
TableFrame draw_host_table(term::Rect area, term::Buffer& buf, const App& app,
                           const std::vector<ViewRow>& view) {
    const Theme& theme = app.theme();
    Line title = section_title("last check", theme);
    title.spans.push_back(
        Span{app.last_check.empty() ? std::string(EM_DASH) : app.last_check, fg(theme.text_dim)});
    panel(theme, theme.border, std::move(title)).render(area, buf);

    // The configured width may be larger than a column can be, so it is capped before narrowing
    // rather than left to wrap.
    const auto graph_width =
        static_cast<std::uint16_t>(std::min<std::uint64_t>(app.config.graph_width, UINT16_MAX));
    const term::Rect inner = Block::inner(area);
    // The default table, of one echo a probe and the last latency, stays as it always was.
    ColumnChoice choice;
    // The loss column also appears when some host has a partly lost probe on record, even if the
    // setting is now one echo.
    choice.loss = app.config.echoes > 1 || std::ranges::any_of(app.host_states, any_partly_lost);
    if (app.latency_figures != LatencyFigures::Last) choice.latency_width = FIGURES_LATENCY_WIDTH;
    const AlertSettings& alerts = app.config.alerts;
    // Any of these settings can put a streak or "DEGRADED" into the status cell, which then gets a
    // wider column.
    if (alerts.down_after > 1 || alerts.up_after > 1 || alerts.degraded_ms ||
        alerts.degraded_loss_pct)
        choice.status_width = ALERT_STATUS_WIDTH;
    // Fitted to the part of the panel that lies on the buffer, not to its nominal width.
    const std::vector<TableColumn> columns =
        table_columns(inner.intersection(buf.area()).width, graph_width, choice);
    Table table;
    Row heading;
    // Widths and headings are pushed together, and host_row walks the same list, so the three stay
    // matched by position.
    for (const TableColumn& c : columns) {
        table.widths.push_back(c.width);
        heading.cells.emplace_back(c.column == Column::Latency
                                       ? latency_heading(app.latency_figures)
                                       : column_heading(c.column, c.width));
    }
    heading.style = fg_bold(theme.text_dim);
    table.header = std::move(heading);

    // Begins at the scroll offset the App holds. The offset returned at the end is read from this
    // state, not from the second one used for drawing.
    widgets::TableState state{std::nullopt, app.table_offset};
    std::vector<Hotspot> host_rows;
    if (app.host_states.empty()) {
        table.rows.push_back(spanning_row(Line(
            std::string("No hosts ") + EM_DASH + " press 'a' to add one", fg(theme.text_dim))));
        table.render(inner, buf, state);
    } else {
        // Only the rows on screen are built: a long list is mostly out of sight.
        state.selected = selected_row(view, app.selected);
        const Table::Window shown =
            table.window(inner.intersection(buf.area()), view.size(), state);
        table.rows.reserve(shown.last - shown.first);
        // `last` is one past the final visible row. For rows 40 to 59 of the view, `first` is 40
        // and `last` is 60, and 20 rows are built.
        for (std::size_t i = shown.first; i < shown.last; ++i) {
            if (const auto* host = std::get_if<view_row::HostRow>(&view[i]))
                table.rows.push_back(host_row(app, host->index, columns));
            else
                table.rows.push_back(header_row(app, std::get<view_row::Header>(view[i]).label));
        }
        // Rendering with `state` here would apply the scroll offset to rows that are already cut
        // to the window. The selected row needs no mark from this state either, as host_row has
        // coloured it.
        widgets::TableState from_first;  // the rows built are exactly those shown
        table.render(inner, buf, from_first);
        // Below the heading row, one screen row a table row.
        const term::Rect on_screen = inner.intersection(buf.area());
        // Must walk the same range as the loop that built the rows, or clicks would land on the
        // wrong host. Header rows take up a line but get no hotspot.
        for (std::size_t i = shown.first; i < shown.last; ++i) {
            // The 1 skips the heading row. With the table at y 5 and `first` at 40, view row 40
            // lies at y 6 and row 41 at y 7.
            const auto y = on_screen.y + 1 + (i - shown.first);
            // Keeps hotspots off the border and the parts below it when the area is shorter than
            // the window.
            if (y >= on_screen.bottom()) break;
            if (const auto* host = std::get_if<view_row::HostRow>(&view[i]))
                host_rows.push_back(Hotspot{
                    term::Rect{on_screen.x, static_cast<std::uint16_t>(y), on_screen.width, 1},
                    click::SelectHost{host->index}});
        }
    }
    // Below the heading row.
    const std::size_t rows = inner.height > 1 ? inner.height - 1u : 0u;
    // Handed back because the App is const here; the next frame can start from this offset only if
    // the caller stores it.
    return TableFrame{state.offset, rows, std::move(host_rows)};
}

Line mode_footer(const Theme& theme, std::string title, std::string hint) {
    return Line({Span{std::move(title), fg_bold(theme.text_bright)}, Span{"   ", {}},
                 Span{std::move(hint), fg(theme.text_dim)}});
}

// The key bar is built to fit: each hint has a rank, and while the bar is too wide the hint of
// the lowest rank leaves first. Quitting and an announced update always stay.
Line key_bar(const App& app, const DrawContext& ctx, std::uint16_t width) {
    const Theme& theme = app.theme();
    struct Hint {
        std::vector<Span> spans;
        int rank;  // higher stays longer
    };
    // Hints of this rank or higher are never dropped, even if the bar is then still too wide.
    constexpr int KEPT = ALWAYS_SHOWN;
    std::vector<Hint> hints;
    hints.push_back(Hint{{Span{" ↑/↓ select ", fg(theme.text_dim)}}, 1});
    for (const auto& binding : main_keys()) {
        // Keys without a hint text work but are not advertised in the bar.
        if (binding.hint.empty()) continue;
        // The update key only where an update is there to take.
        if (binding.action == Command::Update && !(ctx.portable && app.available_version)) continue;
        hints.push_back(Hint{key_hint(std::string(binding.keys), std::string(binding.hint), theme),
                             binding.rank});
    }

    // What the table shows, only where it is not the plain list.
    std::string shown;
    if (app.sort_mode != SortMode::Off)
        shown += std::string("  sort: ") + sort_mode_label(app.sort_mode);
    if (app.group_filter) shown += "  group: " + *app.group_filter;
    if (app.grouped) shown += "  grouped";
    if (!app.text_filter.empty()) shown += "  /" + app.text_filter;
    // Sort, group, grouping and search text form one hint, so they stay or leave together.
    if (!shown.empty()) hints.push_back(Hint{{Span{std::move(shown), fg(theme.separator)}}, 11});
    // Shown whenever a newer version is known, while the key to take it also needs ctx.portable.
    if (app.available_version)
        hints.push_back(Hint{
            {Span{"  ↑ v" + *app.available_version + " available", fg_bold(theme.accent)}}, KEPT});

    // Measures in screen columns. Counting bytes would make the arrows, which take several bytes
    // in UTF-8, look too wide and drop hints too early.
    auto columns = [](const Hint& h) {
        std::size_t n = 0;
        for (const Span& s : h.spans)
            n += term::text_width(s.text);
        return n;
    };
    std::size_t used = 0;
    for (const Hint& h : hints)
        used += columns(h);
    // If the bar is 90 columns wide and 80 are free, dropping the 12 columns of the select hint
    // brings it to 78 and the loop ends. Among hints of equal rank the leftmost goes first, as
    // min_element returns the first of equals.
    while (used > width) {
        auto lowest =
            std::min_element(hints.begin(), hints.end(),
                             [](const Hint& a, const Hint& b) { return a.rank < b.rank; });
        // Ends the loop once no hint is left or just the kept ones are; without it, a very narrow
        // screen would loop on or lose them.
        if (lowest == hints.end() || lowest->rank >= KEPT) break;
        // Has to come before the erase, which invalidates the iterator.
        used -= columns(*lowest);
        hints.erase(lowest);
    }
    Line line;
    // Dropping hints has not changed the order of the rest, so they read from left to right as
    // they were added.
    for (Hint& h : hints)
        for (Span& s : h.spans)
            line.spans.push_back(std::move(s));
    return line;
}

Line footer(const App& app, const DrawContext& ctx, std::uint16_t width) {
    const Theme& theme = app.theme();
    // Picks the footer by the type of the current mode at compile time. The last branch asserts
    // that ConfirmDelete is all that remains, so a new mode without a branch here fails to
    // compile.
    return std::visit(
        [&](const auto& m) -> Line {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, mode::Normal>) {
                return key_bar(app, ctx, width);
            } else if constexpr (std::is_same_v<M, mode::AddHost>) {
                return mode_footer(theme, "Add host",
                                   "[Tab]/[↑↓] move field   [Enter] add   [Esc] cancel");
            } else if constexpr (std::is_same_v<M, mode::EditHost>) {
                return mode_footer(theme, "Edit " + m.old_name,
                                   "[Tab]/[↑↓] move field   [Enter] save   [Esc] cancel");
            } else if constexpr (std::is_same_v<M, mode::SortPicker>) {
                return mode_footer(theme, "Sort hosts", "[↑↓] pick   [Enter] apply   [Esc] cancel");
            } else if constexpr (std::is_same_v<M, mode::GroupFilter>) {
                return mode_footer(theme, "Filter group",
                                   "[↑↓] pick   [Enter] apply   [Space] show all   [Esc] cancel");
            } else if constexpr (std::is_same_v<M, mode::ImportCsv>) {
                return mode_footer(theme, "Import CSV", "[Enter] import   [Esc] cancel");
            } else if constexpr (std::is_same_v<M, mode::ExportCsv>) {
                return mode_footer(theme, "Export", "[Enter] export   [Esc] cancel");
            } else if constexpr (std::is_same_v<M, mode::History>) {
                return mode_footer(theme, "History",
                                   "[←/→] range   [o] outages   [Esc/h] close   [?] help");
            } else if constexpr (std::is_same_v<M, mode::Help>) {
                return mode_footer(theme, "Help", "[↑↓ PgUp PgDn] scroll   [Esc] close");
            } else if constexpr (std::is_same_v<M, mode::Events>) {
                return mode_footer(theme, "Alert events", "[↑↓ PgUp PgDn] scroll   [Esc/l] close");
            } else if constexpr (std::is_same_v<M, mode::Outages>) {
                return mode_footer(theme, "Outages",
                                   "[↑↓] select   [Enter] history   [Esc/o] close");
            } else if constexpr (std::is_same_v<M, mode::Search>) {
                // The search line itself: what is typed filters the table at once.
                const Line hints("   [Enter] keep   [Esc] clear", fg(theme.text_dim));
                Line line({Span{"/", fg_bold(theme.accent)}});
                // What remains after the slash and the key hints, which take 29 columns: at a
                // width of 80 the field gets 50. From 30 down it gets 1, which also keeps the
                // subtraction from wrapping.
                const auto room = static_cast<std::uint16_t>(
                    width > hints.width() + 1 ? width - hints.width() - 1 : 1);
                for (Span& span : text_field(app.text_filter, m.cursor, room,
                                             fg_bold(theme.text_bright), "name or group", theme))
                    line.spans.push_back(std::move(span));
                for (const Span& span : hints.spans)
                    line.spans.push_back(span);
                return line;
            } else {
                static_assert(std::is_same_v<M, mode::ConfirmDelete>);
                // The selection may point past the list, for instance when it is empty; the name
                // is then left blank instead of being read out of bounds.
                std::string name =
                    app.selected < app.host_states.size() ? app.host_states[app.selected].name : "";
                return Line({Span{"Delete ", fg(theme.down)},
                             Span{std::move(name), fg_bold(theme.text_bright)},
                             Span{"? [y/n]", fg(theme.down)}});
            }
        },
        app.mode);
}

}  // namespace

// The results are positions in the list passed in, so they hold only as long as that list is not
// changed.
std::vector<std::size_t> down_hosts(const std::vector<HostState>& host_states) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < host_states.size(); ++i)
        if (host_status(host_states[i]) == HostStatus::Down) out.push_back(i);
    return out;
}

std::uint16_t down_box_height(std::size_t down, std::size_t listed) {
    // At least one line, because an empty list still shows the all-up line. None down gives 4
    // rows; 8 down with 6 listed gives 3 + 6 + 1 = 10.
    const std::size_t lines = std::max<std::size_t>(listed, 1) + (down > listed ? 1 : 0);
    return static_cast<std::uint16_t>(std::min<std::size_t>(3 + lines, UINT16_MAX));
}

std::optional<std::size_t> down_box_listed(std::size_t down, std::size_t room) {
    std::size_t listed = std::min(down, DOWN_BOX_LINES);
    // Leaving out the first host saves nothing, since the "more" line takes its row. With 4 down
    // and room for 6, listing 4 or 3 both need 7 rows, so 2 are listed above "… 2 more down".
    while (down_box_height(down, listed) > room) {
        // Also covers none down, where `listed` is 0 and must not be decremented.
        if (listed <= 1) return std::nullopt;
        --listed;
    }
    return listed;
}

StatusCounts count_statuses(const std::vector<HostState>& host_states) {
    StatusCounts counts;
    for (const HostState& h : host_states)
        counts.add(h);
    return counts;
}

std::uint64_t up_percent(std::size_t up, std::size_t total) {
    // There is nothing to divide by without hosts.
    if (total == 0) return 0;
    // Rounds in whole numbers by adding half the divisor first: 1 of 8 is (200 + 8) / 16 = 13, for
    // 12.5%. The 64-bit constants keep the product from overflowing where size_t has 32 bits.
    return (std::uint64_t{200} * up + total) / (std::uint64_t{2} * total);
}

Line history_graph(const std::deque<std::uint64_t>& history, std::uint16_t width,
                   const Theme& theme) {
    // Without probes no sample can count as partly lost, so the warning colour does not occur.
    return history_graph(history, {}, width, theme);
}

Line history_graph(const std::deque<std::uint64_t>& history, const std::deque<ProbeSample>& probes,
                   std::uint16_t width, const Theme& theme) {
    // A sample takes two columns, its mark and a space, so a width of 10 shows at most 5.
    const std::size_t shown = std::min<std::size_t>(history.size(), width / 2);
    // Three samples in 10 columns take 3 marks and 2 spaces, which leaves 5 blanks on the left.
    // Without samples, 2 * shown - 1 would wrap, hence the separate case.
    const std::size_t fill = shown > 0 ? width - (2 * shown - 1) : width;
    Line line;
    line.spans.reserve(2 * shown + 1);
    line.spans.push_back(Span{std::string(fill, ' '), {}});
    for (std::size_t k = 0; k < shown; ++k) {
        if (k > 0) line.spans.push_back(Span{" ", {}});
        // Counts back from the end, where the newest sample is, so the marks run from newest to
        // oldest.
        std::uint64_t sample = history[history.size() - 1 - k];
        // Paired with the history from the newest end. Samples older than the first probe on
        // record are treated as not lossy.
        const bool lossy = k < probes.size() && probes[probes.size() - 1 - k].partly_lost();
        // Tested before the loss, so a sample of 0 keeps the down mark whatever the probe
        // recorded.
        if (sample == 0)
            line.spans.push_back(Span{"_", fg(theme.down)});
        else
            line.spans.push_back(Span{"■", fg(lossy ? theme.warn : theme.graph)});
    }
    return line;
}

std::string loss_text(const std::optional<double>& loss_percent) {
    if (!loss_percent) return EM_DASH;
    const double loss = *loss_percent;
    // Written as a negation so that a value that is not a number ends here too, as does a negative
    // one.
    if (!(loss > 0)) return "0%";
    // From 0.5 on, the rounding below gives at least 1 by itself.
    if (loss < 0.5) return "<1%";
    // 99.6% is not all of them.
    if (loss < 100 && loss >= 99.5) return "99%";
    // The cap keeps a value above 100 from showing as such; 33.3 gives "33%".
    return std::to_string(std::lround(std::min(loss, 100.0))) + "%";
}

bool screen_too_small(term::Rect area) {
    return area.width < MIN_SCREEN_WIDTH || area.height < MIN_SCREEN_HEIGHT;
}

void draw_too_small(term::Buffer& buf, const Theme& theme) {
    const term::Rect area = buf.area();
    // Paints the whole buffer first, so nothing of an earlier screen shows around the two lines.
    buf.set_style(area, colours(theme.text, theme.background));
    // Each line in its longest wording that fits; the shortest is cut when none does.
    auto fitting = [&](std::initializer_list<std::string> wordings) {
        // Relies on the wordings being listed from longest to shortest, since the first that fits
        // is taken.
        for (const std::string& w : wordings)
            if (term::text_width(w) <= area.width) return w;
        return *(wordings.end() - 1);
    };
    const std::string need =
        "need " + std::to_string(MIN_SCREEN_WIDTH) + "x" + std::to_string(MIN_SCREEN_HEIGHT);
    // At 20 columns by 6 rows, the second line "need 30x8, have 20x6" just fits; at 17 columns it
    // shrinks to "need 30x8", and the first line to "too small".
    const std::vector<Line> lines{
        Line({Span{fitting({"terminal too small", "too small"}), fg_bold(theme.text_bright)}},
             Alignment::Center),
        Line({Span{fitting({need + ", have " + std::to_string(area.width) + "x" +
                                std::to_string(area.height),
                            need}),
                   fg(theme.text_dim)}},
             Alignment::Center),
    };
    // On a single row just the first line is drawn. This limit also keeps the height subtraction
    // below from going negative.
    const auto shown = static_cast<std::uint16_t>(std::min<std::size_t>(lines.size(), area.height));
    // An odd row left over goes below the text: with 7 rows, the two lines start 2 rows down.
    const auto top = static_cast<std::uint16_t>(area.y + (area.height - shown) / 2);
    render_lines(lines, term::Rect{area.x, top, area.width, shown}, buf);
}

TableFrame draw_main_screen(term::Buffer& buf, const App& app, const DrawContext& ctx) {
    const Theme& theme = app.theme();
    buf.set_style(buf.area(), bg(theme.background));

    const std::uint16_t height = buf.area().height;
    const bool banner = height >= BANNER_MIN_HEIGHT;
    const bool framed = height >= FRAMED_MIN_HEIGHT;
    const term::Margin margin = framed ? term::Margin{1, 1} : term::Margin{};
    // One line of figures, with two borders when framed.
    const std::uint16_t stats_rows = framed ? 3 : 1;

    // The constraints are added in the order the parts are drawn further down. The two must change
    // together, because the areas are taken by position.
    std::vector<Constraint> rows;
    if (banner) rows.push_back(Length{BANNER_ROWS});
    rows.push_back(Length{stats_rows});
    std::vector<std::size_t> down;
    std::optional<std::size_t> listed;
    if (app.show_down_box) {
        down = down_hosts(app.host_states);
        // The rows the other parts need at least, the last 1 being the footer. On a screen of 20
        // rows the margin leaves 18 and 10 are taken, so the box may have 8: with 9 hosts down it
        // lists 4 and a "5 more down" line.
        const std::size_t taken = (banner ? BANNER_ROWS : 0u) + stats_rows + TABLE_MIN_HEIGHT + 1u;
        const std::size_t inside = buf.area().inner(margin).height;
        // On a screen too short for the other parts the room is 0, not a wrapped difference, and
        // the box stays hidden.
        listed = down_box_listed(down.size(), inside > taken ? inside - taken : 0);
        if (listed) rows.push_back(Length{down_box_height(down.size(), *listed)});
    }
    // A minimum rather than a fixed length, so the table takes up the rows nobody else claims.
    rows.push_back(Min{TABLE_MIN_HEIGHT});
    rows.push_back(Length{1});
    auto areas = split(buf.area(), Direction::Vertical, rows, margin);

    // Built once a frame: the table, its count and the selection's place all read it.
    const std::vector<ViewRow> view = build_view(app);
    std::size_t next = 0;
    if (banner) {
        draw_header(areas[next++], buf, theme);
        draw_stats(areas[next++], buf, app, ctx, view, section_title("stats", theme));
    } else if (framed) {
        // Without the banner the panel's title says what is on the screen, as the banner did.
        draw_stats(areas[next++], buf, app, ctx, view, section_title("hostlark", theme));
    } else {
        draw_stats_line(areas[next++], buf, app, ctx, view);
    }
    // Depends on the same condition that added the box's constraint, so a hidden box does not
    // shift the areas after it.
    if (listed) draw_down_box(areas[next++], buf, app, down, *listed);
    // Moves `next` on to the footer's area, which the rest of the function reads without advancing
    // further.
    const TableFrame table = draw_host_table(areas[next++], buf, app, view);
    // Warnings come first; the key bar fits what they leave.
    Line warnings;
    // Put into an empty line first, just to measure them. They are added again in front of the
    // finished footer, so both calls must see the same App.
    prepend_footer_warnings(warnings, app);
    // Warnings wider than the row leave 0 columns instead of a wrapped difference.
    const std::uint32_t left =
        areas[next].width > warnings.width() ? areas[next].width - warnings.width() : 0u;
    Line foot = footer(app, ctx, static_cast<std::uint16_t>(left));
    prepend_footer_warnings(foot, app);
    foot.render(areas[next], buf);
    return table;
}

}  // namespace hostlark::ui
