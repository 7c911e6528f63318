/*
 * Draws dialogs over what the buffer already holds, reading the App without changing it and
 * keeping nothing between calls. Builder functions turn the current state into Lines; show_dialog
 * and show_field_dialog then measure those lines, place a frame that fits them and render them
 * inside it. Dialogs with a text field build their lines twice, since the field's visible part
 * depends on the room the frame gets. For pickers, the inside of the frame goes on to entry_rows,
 * which works out the row of each entry for the caller's click targets. Later draws cover earlier
 * ones, so the mode dialog has to come before the status and the status before the update.
 */
#include "ui/dialogs.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "text/utf8.h"
#include "ui/dialog_frame.h"
#include "ui/text_field.h"
#include "widgets/text.h"

namespace hostlark::ui {
namespace {

// The longest labels take 14 columns, so at least two blanks stand between a label and its value.
constexpr std::size_t FORM_LABEL_WIDTH = 16;

// The position in FORM_FIELDS is the field's number: the form's focus, its error and the value
// list in host_form_lines all count by it, so they must be reordered together.
struct FormField {
    const char* label;
    const char* placeholder;
};
// A hint says what an empty field means in words no one would type as a value.
constexpr std::array<FormField, 4> FORM_FIELDS{{{"host (IP/name)", "e.g. 8.8.8.8"},
                                                {"interval (min)", "2 when empty"},
                                                {"group", "\"default\" when empty"},
                                                {"display name", "optional"}}};
// Has to equal the columns of both strings in marker(), because host_form_lines subtracts it to
// find the room for a value.
constexpr std::size_t FORM_MARKER_WIDTH = 2;

// An upper limit in columns; draw_status_dialog goes below it on a narrow screen.
constexpr std::uint16_t STATUS_TEXT_WIDTH = 72;

// `text` in lines of at most `width` columns, broken at spaces; a word longer than a line
// stands alone on its line (and is cut where it is drawn).
std::vector<std::string> wrap_words(const std::string& text, std::uint16_t width) {
    // Fills greedily, with `used` holding the columns of `line` so far. With width 10, "hello big
    // world" goes 5, then 5+1+3 = 9, and "world" would make 15, so it starts the second line.
    std::vector<std::string> lines;
    std::string line;
    std::uint16_t used = 0;
    for (std::string_view word : split_white_space(text)) {
        const std::uint16_t w = Line(std::string(word)).width();
        // Without the test for an empty line, an overlong first word would push an empty line
        // ahead of itself. The sum is computed as int, so it cannot wrap at 16 bits.
        if (!line.empty() && used + 1 + w > width) {
            lines.push_back(std::move(line));
            // A moved-from string has no promised content, so it is cleared before the next word
            // is appended.
            line.clear();
            used = 0;
        }
        if (!line.empty()) {
            line += ' ';
            ++used;
        }
        line += word;
        used = static_cast<std::uint16_t>(used + w);
    }
    // A blank text still gives one empty line, so the result is never empty.
    if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
    return lines;
}

// Both forms take the same room, so an entry's text stays in place when the cursor moves on or off
// it.
Span marker(bool on, const Theme& theme) {
    return Span{on ? "▶ " : "  ", fg(theme.accent)};
}

// `width` is the room inside the dialog; a field's text is scrolled to fit what is left of it
// after the label.
std::vector<Line> host_form_lines(const HostForm& form, const Theme& theme, std::uint16_t width) {
    // In the order of FORM_FIELDS; pointers avoid copying the texts on each build.
    const std::array<const std::string*, 4> values{&form.name, &form.interval, &form.group,
                                                   &form.alias};
    // A width of 60 leaves 42 columns for the value. At 18 or less the unsigned subtraction would
    // reach zero or wrap round to a huge width, so one column is used instead.
    const auto value_width = static_cast<std::uint16_t>(
        width > FORM_MARKER_WIDTH + FORM_LABEL_WIDTH ? width - FORM_MARKER_WIDTH - FORM_LABEL_WIDTH
                                                     : 1);
    std::vector<Line> lines;
    for (std::size_t i = 0; i < FORM_FIELDS.size(); ++i) {
        const bool focused = form.focus == i;
        std::string label = FORM_FIELDS[i].label;
        // Pads by bytes, which equals columns as long as the labels are plain ASCII. The max keeps
        // a longer label from being cut, though it would then push its value to the right.
        label.resize(std::max(label.size(), FORM_LABEL_WIDTH), ' ');
        // The field the last Enter found at fault keeps the colour of failures.
        const bool at_fault = form.error && form.error->field == i;
        // The fault is tested first, so a field that is both at fault and focused shows the
        // failure colour; its marker still tells where the focus is.
        const term::Style label_style = at_fault  ? fg_bold(theme.down)
                                        : focused ? fg(theme.accent)
                                                  : fg(theme.text_dim);
        Line line({marker(focused, theme), Span{std::move(label), label_style}});
        // Only the focused field is given a cursor.
        for (Span& span :
             text_field(*values[i], focused ? std::optional(form.cursor) : std::nullopt,
                        value_width, focused ? fg_bold(theme.text_bright) : fg(theme.text),
                        FORM_FIELDS[i].placeholder, theme))
            line.spans.push_back(std::move(span));
        lines.push_back(std::move(line));
        lines.emplace_back();
    }
    // The error adds two rows, from 9 to 11. They are measured with the rest, so the dialog can
    // grow to hold them.
    if (form.error) {
        lines.emplace_back(form.error->text, fg_bold(theme.down));
        lines.emplace_back();
    }
    lines.emplace_back("[Enter] save   [Esc] cancel", fg(theme.text_dim));
    return lines;
}

// One picker entry: marker, the text, and a check mark when it is the value in force.
Line picker_line(std::string text, bool under_cursor, bool current, const Theme& theme) {
    // The cursor and the value in force are independent: one entry may show both, or two entries
    // one each.
    Line line({marker(under_cursor, theme),
               Span{std::move(text), under_cursor ? fg_bold(theme.text_bright) : fg(theme.text)}});
    if (current) line.spans.push_back(Span{" ✓", fg(theme.up)});
    return line;
}

std::vector<Line> sort_picker_lines(const App& app, unsigned cursor) {
    const Theme& theme = app.theme();
    // entry_rows counts on exactly one line before the entries and one line per entry; another
    // line up here would shift clicks to the wrong entry.
    std::vector<Line> lines{Line{}};
    // Relies on the sort modes being numbered from 0 without gaps. The number shown is one higher,
    // so code 0 reads as 1.
    for (int code = 0; code < SORT_MODE_COUNT; ++code) {
        auto mode = static_cast<SortMode>(code);
        lines.push_back(picker_line(std::to_string(code + 1) + " " + sort_mode_label(mode),
                                    cursor == static_cast<unsigned>(code), app.sort_mode == mode,
                                    theme));
    }
    lines.emplace_back();
    lines.emplace_back("[Enter] apply   [Esc] cancel", fg(theme.text_dim));
    return lines;
}

std::vector<Line> group_picker_lines(const App& app, const mode::GroupFilter& picker) {
    const Theme& theme = app.theme();
    // The same single leading line as in the sort picker, for entry_rows.
    std::vector<Line> lines{Line{}};
    for (std::size_t i = 0; i < picker.groups.size(); ++i)
        lines.push_back(picker_line(picker.groups[i], picker.cursor == i,
                                    app.group_filter == picker.groups[i], theme));
    // This line is no entry: the count given to entry_rows is then 0, so it gets no row to click.
    if (picker.groups.empty()) lines.emplace_back("No groups defined", fg(theme.text_dim));
    lines.emplace_back();
    lines.emplace_back("[Enter] filter group   [Space] show all   [Esc] cancel",
                       fg(theme.text_dim));
    return lines;
}

// The prompt's one field always has the focus.
Line input_line(const std::string& text, std::size_t cursor, std::uint16_t width,
                const Theme& theme) {
    return Line(text_field(text, cursor, width, fg(theme.text_bright), "", theme));
}

std::vector<Line> import_lines(const mode::ImportCsv& prompt, const Theme& theme,
                               std::uint16_t width) {
    // The width reaches the path field alone; the fixed texts keep their length whatever it is.
    return {Line{}, Line("Path to hosts.csv:", fg(theme.text_dim)),
            Line{}, input_line(prompt.path, prompt.cursor, width, theme),
            Line{}, Line("[Enter] import   [Esc] cancel", fg(theme.text_dim))};
}

std::vector<Line> export_lines(const mode::ExportCsv& prompt, const Theme& theme,
                               std::uint16_t width) {
    return {Line{},
            Line(prompt.outages ? "Export the outages shown to directory:"
                                : "Export host list to directory:",
                 fg(theme.text_dim)),
            Line{},
            input_line(prompt.directory, prompt.cursor, width, theme),
            Line{},
            Line("A timestamped CSV will be created here.", fg(theme.text_dim)),
            Line{},
            Line("[Enter] export   [Esc] cancel", fg(theme.text_dim))};
}

// A selection outside the host list leaves the name's row empty instead of reading past the end.
std::vector<Line> delete_lines(const App& app) {
    const Theme& theme = app.theme();
    // Named by the configured name: the alias may be shared or misleading.
    std::string name =
        app.selected < app.host_states.size() ? app.host_states[app.selected].name : "";
    return {Line{}, Line("Delete this host?", fg_bold(theme.text)),
            Line{}, Line(std::move(name), fg_bold(theme.down)),
            Line{}, Line("[y] delete   [n] cancel", fg(theme.text_dim))};
}

// A dialog with its lines: its share of the screen, or more where its text needs more.
// Returns the room inside its border, where the lines start.
term::Rect show_dialog(term::Buffer& buf, std::uint16_t width_percent, std::uint16_t height_percent,
                       std::string title, Rgb border, const std::vector<Line>& lines,
                       const Theme& theme) {
    // The title is measured here, before the next statement moves it away.
    const term::Rect area =
        dialog_rect(width_percent, height_percent, needed_size(title, lines), buf.area());
    const term::Rect inner = draw_dialog_frame(buf, area, std::move(title), border, theme);
    render_lines(lines, inner, buf);
    return inner;
}

// The rows of `count` picker entries that follow the first (empty) line of a picker's lines.
std::vector<term::Rect> entry_rows(term::Rect inner, std::size_t count, const term::Buffer& buf) {
    std::vector<term::Rect> rows;
    // Clipped to the buffer, so that no row lies outside what can be drawn.
    inner = inner.intersection(buf.area());
    // Row 0 is the empty line, so entry i sits at row i + 1. With 6 entries and an inside height
    // of 5, entries 0 to 3 get rows; the result may thus be shorter than `count`, but its index is
    // still the entry's number.
    for (std::size_t i = 0; i < count && 1 + i < inner.height; ++i)
        rows.push_back(
            term::Rect{inner.x, static_cast<std::uint16_t>(inner.y + 1 + i), inner.width, 1});
    return rows;
}

// The same for lines that hold a field: sized for the whole of its text, then built for the
// room the dialog got, so that a text too long for the screen scrolls to its cursor.
template <class BuildLines>
void show_field_dialog(term::Buffer& buf, std::uint16_t width_percent, std::uint16_t height_percent,
                       std::string title, Rgb border, const BuildLines& lines, const Theme& theme) {
    // UINT16_MAX gives the field more room than a text needs, so its full length is measured.
    // `lines` runs again below with the real width and must give the same number of rows both
    // times.
    const term::Rect area = dialog_rect(width_percent, height_percent,
                                        needed_size(title, lines(UINT16_MAX)), buf.area());
    const term::Rect inner = draw_dialog_frame(buf, area, std::move(title), border, theme);
    render_lines(lines(inner.width), inner, buf);
}

}  // namespace

std::vector<term::Rect> draw_mode_dialog(term::Buffer& buf, const App& app) {
    const Theme& theme = app.theme();
    auto show = [&](std::uint16_t w, std::uint16_t h, std::string title, Rgb border,
                    const std::vector<Line>& lines) {
        return show_dialog(buf, w, h, std::move(title), border, lines, theme);
    };
    std::vector<term::Rect> entries;
    // A mode without a branch compiles and draws nothing, so a new mode with a dialog needs its
    // own branch here.
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, mode::AddHost> || std::is_same_v<M, mode::EditHost>) {
                show_field_dialog(
                    buf, 56, 40, std::is_same_v<M, mode::AddHost> ? "Add host" : "Edit host",
                    theme.border,
                    [&](std::uint16_t width) { return host_form_lines(m.form, theme, width); },
                    theme);
            } else if constexpr (std::is_same_v<M, mode::SortPicker>) {
                // The count must match the number of entries the line builder made, as entry_rows
                // sees only the frame's inside.
                entries = entry_rows(
                    show(30, 38, "Sort hosts", theme.border, sort_picker_lines(app, m.cursor)),
                    SORT_MODE_COUNT, buf);
            } else if constexpr (std::is_same_v<M, mode::GroupFilter>) {
                entries = entry_rows(
                    show(36, 42, "Filter by group", theme.border, group_picker_lines(app, m)),
                    m.groups.size(), buf);
            } else if constexpr (std::is_same_v<M, mode::ImportCsv>) {
                show_field_dialog(
                    buf, 60, 30, "Import CSV", theme.border,
                    [&](std::uint16_t width) { return import_lines(m, theme, width); }, theme);
            } else if constexpr (std::is_same_v<M, mode::ExportCsv>) {
                show_field_dialog(
                    buf, 60, 30, m.outages ? "Export outages" : "Export hosts", theme.border,
                    [&](std::uint16_t width) { return export_lines(m, theme, width); }, theme);
            } else if constexpr (std::is_same_v<M, mode::ConfirmDelete>) {
                show(45, 14, "Confirm delete", theme.down, delete_lines(app));
            }
        },
        app.mode);
    return entries;
}

void draw_status_dialog(term::Buffer& buf, const App& app) {
    if (!app.status) return;
    const Theme& theme = app.theme();
    // A message may be a long error text: it is wrapped at spaces, to a width that reads well
    // and fits the screen inside the border.
    const std::uint16_t room = buf.area().width > 2 ? buf.area().width - 2 : 1;
    // An 80-column screen has room for 78 and wraps at 72; a 40-column one wraps at 38. The lines
    // are wrapped before the dialog is sized, so its height follows from the wrapping.
    const std::uint16_t width = std::min<std::uint16_t>(STATUS_TEXT_WIDTH, room);
    std::vector<Line> lines{Line{}};
    for (auto& piece : wrap_words(app.status->text, width))
        lines.emplace_back(std::move(piece));
    lines.emplace_back();
    lines.emplace_back("[Esc] close", fg(theme.text_dim));
    show_dialog(buf, 50, 32, app.status->title, app.status->failure ? theme.down : theme.accent,
                lines, theme);
}

void draw_update_dialog(term::Buffer& buf, const App& app) {
    const Theme& theme = app.theme();
    // Holds what differs between the update states; the layout below is shared.
    struct Look {
        const char* title;
        Rgb border;
        std::string message;
    };
    // Idle gives no Look, and so no dialog. The last branch takes every state not named before it,
    // so a new state would be announced as a completed update, or fail to compile if it has no
    // `version`.
    std::optional<Look> look = std::visit(
        [&](const auto& s) -> std::optional<Look> {
            using S = std::decay_t<decltype(s)>;
            // The choice is made at compile time because the states have different members:
            // `message` is read for Failed and `version` in other branches, and a plain if would
            // have to compile them all for each state.
            if constexpr (std::is_same_v<S, update::Idle>)
                return std::nullopt;
            else if constexpr (std::is_same_v<S, update::Checking>)
                return Look{"Update", theme.accent, "Checking latest release..."};
            else if constexpr (std::is_same_v<S, update::Downloading>)
                return Look{"Update", theme.accent, "Downloading v" + s.version + "..."};
            else if constexpr (std::is_same_v<S, update::Installing>)
                return Look{"Update", theme.accent, "Installing v" + s.version + "..."};
            else if constexpr (std::is_same_v<S, update::Failed>)
                return Look{"Update failed", theme.down, s.message};
            else
                return Look{"Update complete", theme.up,
                            "Updated to v" + s.version + ". Please restart."};
        },
        app.update_state);
    if (!look) return;
    show_dialog(
        buf, 50, 32, look->title, look->border,
        {Line{}, Line(std::move(look->message)), Line{}, Line("[Esc] close", fg(theme.text_dim))},
        theme);
}

}  // namespace hostlark::ui
