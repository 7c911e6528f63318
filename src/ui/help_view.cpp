/*
 * Builds the help as one flat list of lines from the key tables, a mouse section and a version
 * line, then hands it to the shared list dialog to scroll and draw. A binding added to one of
 * those tables gets its row here with no change to this code. The line count comes from the same
 * builder, so it follows the tables too.
 */
#include "ui/help_view.h"

#include <algorithm>
#include <string>
#include <vector>

#include "model/version.h"
#include "ui/dialog_frame.h"
#include "ui/drawing.h"
#include "ui/key_table.h"

namespace hostlark::ui {
namespace {

// Counted in screen columns, not bytes: "↑" is three bytes of UTF-8 but one column, so it gets 11
// spaces. A name of 12 columns or more gets none and would touch its help text.
constexpr std::size_t KEY_COLUMN = 12;

// A template because the tables differ in their action type. Only the names and help texts are
// read, so a second chord shows only if the help text mentions it.
template <class Action>
void add_section(std::vector<Line>& lines, const char* heading,
                 const std::vector<Binding<Action>>& table, const Theme& theme) {
    if (!lines.empty()) lines.emplace_back();
    lines.emplace_back(heading, fg_bold(theme.text_bright));
    for (const auto& binding : table) {
        std::string keys(binding.keys);
        const auto width = term::text_width(keys);
        // The test also guards the unsigned subtraction, which would wrap to a huge padding for a
        // longer name.
        if (width < KEY_COLUMN) keys.append(KEY_COLUMN - width, ' ');
        lines.push_back(Line({Span{"  ", {}}, Span{std::move(keys), fg_bold(theme.accent)},
                              Span{std::string(binding.help), fg(theme.text)}}));
    }
}

// What the mouse does, in the key list's columns.
void add_mouse_section(std::vector<Line>& lines, bool mouse, const Theme& theme) {
    auto row = [&](std::string what, const char* does) {
        const auto width = term::text_width(what);
        if (width < KEY_COLUMN) what.append(KEY_COLUMN - width, ' ');
        lines.push_back(Line({Span{"  ", {}}, Span{std::move(what), fg_bold(theme.accent)},
                              Span{does, fg(theme.text)}}));
    };
    lines.emplace_back();
    if (!mouse) {
        lines.emplace_back("Mouse (off: \"mouse\": false in the configuration)",
                           fg_bold(theme.text_bright));
        row("drag", "select text, as the terminal does");
        return;
    }
    lines.emplace_back("Mouse", fg_bold(theme.text_bright));
    row("wheel", "scroll the table, this help or a list");
    row("click", "select a host or an entry; on a [key] hint, press that key");
    row("2 clicks", "open the host's history; apply the entry");
    row("Shift+drag", "select text (most terminals; Alt+drag in some)");
}

std::vector<Line> help_lines(const Theme& theme, bool checks_releases, bool mouse) {
    std::vector<Line> lines;
    add_section(lines, "Main screen", main_keys(), theme);
    add_section(lines, "History view", history_keys(), theme);
    add_section(lines, "Outage list", outage_keys(), theme);
    add_section(lines, "Text fields (forms, prompts, search)", line_edit_keys(), theme);
    add_section(lines, "This help", help_keys(), theme);
    add_mouse_section(lines, mouse, theme);
    lines.emplace_back();
    lines.emplace_back(std::string("hostlark ") + CURRENT_VERSION + " · release check " +
                           (checks_releases ? "on" : "off"),
                       fg(theme.text_dim));
    return lines;
}

}  // namespace

// The theme changes only colours and the release check only one word, so their values do not
// matter here. The mouse does: on, its section has four rows, off just one, so this count is the
// larger by three.
std::size_t help_line_count() {
    return help_lines(Theme{}, true, true).size();
}

std::size_t draw_help(term::Buffer& buf, const App& app, const mode::Help& help) {
    const Theme& theme = app.theme();
    const std::vector<Line> lines = help_lines(theme, app.checks_releases, app.config.mouse);
    const Line hint("[↑↓ PgUp PgDn] scroll   [Esc] close", fg(theme.text_dim));
    return draw_list_dialog(buf, "Help", lines, hint, help.scroll, 60, 80, theme);
}

}  // namespace hostlark::ui
