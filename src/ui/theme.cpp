#include "ui/theme.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "ui/drawing.h"

namespace hostlark {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::uint8_t hex_pair(std::string_view text, std::size_t at) {
    int hi = hex_digit(text[at]);
    int lo = hex_digit(text[at + 1]);
    // Only the palettes below are ever parsed: a bad digit is a typo in this file.
    if (hi < 0 || lo < 0) std::abort();
    return static_cast<std::uint8_t>(hi * 16 + lo);
}

// The name, then one colour per role in THEME_ROLES order.
using Palette = std::array<const char*, 1 + std::size(THEME_ROLES)>;

constexpr std::array<Palette, 4> PALETTES{{
    {"btop", "#161a22", "#c8ccd4", "#eef0f6", "#8fb573", "#3f4a3e", "#e8f0e4", "#5a6375", "#a8adb9",
     "#5a6375", "#a3be8c", "#dc6d6d", "#8fb573", "#2c313c", "#1c1f28", "#e0a84e"},
    {"dracula", "#282a36", "#f8f8f2", "#f8f8f2", "#bd93f9", "#44475a", "#f8f8f2", "#6272a4",
     "#c0c2d0", "#44475a", "#50fa7b", "#ff5555", "#50fa7b", "#21222c", "#21222c", "#ffb86c"},
    {"nord", "#2e3440", "#d8dee9", "#eceff4", "#88c0d0", "#4c566a", "#eceff4", "#4c566a", "#b5bcc9",
     "#4c566a", "#a3be8c", "#bf616a", "#a3be8c", "#3b4252", "#242933", "#ebcb8b"},
    {"gruvbox-dark", "#282828", "#ebdbb2", "#ebdbb2", "#b8bb26", "#504945", "#ebdbb2", "#665c54",
     "#bdae93", "#504945", "#b8bb26", "#fb4934", "#98971a", "#3c3836", "#1d2021", "#fabd2f"},
}};

// Where drawing code puts each role, in THEME_ROLES order: as text, as a background, or both
// (the text cursor of a field is popup_bg on text_bright).
enum Drawn : std::uint8_t { AS_TEXT = 1, AS_BACKGROUND = 2, AS_BOTH = 3 };
constexpr std::array<Drawn, std::size(THEME_ROLES)> ROLE_DRAWN{
    AS_BACKGROUND, AS_TEXT, AS_BOTH, AS_TEXT, AS_BACKGROUND, AS_TEXT, AS_TEXT, AS_TEXT,
    AS_TEXT,       AS_TEXT, AS_TEXT, AS_TEXT, AS_TEXT,       AS_BOTH, AS_TEXT,
};

// The ANSI colour of each role at 16 colours, in THEME_ROLES order. Every theme keeps one
// layout, which holds on any terminal's set of sixteen: the screen black (0), the selected row
// blue (4), dialogs bright black (8), text white (7) or bright white (15), secondary text,
// borders and separators bright black, up bright green (10), down bright red (9), a probe that
// lost some echoes bright yellow (11), or yellow (3) beside the plain accent. Backgrounds
// other than the dialogs' keep to the eight colours every terminal has as backgrounds: the
// Linux console shows 100-107 as 40-47, which puts its dialogs on black, framed by their
// borders. Text that lands on its own background (secondary text in a dialog) is written in the
// plain white instead, by the frame writer. The themes differ in their accent and graph colours
// and in how white their text is. Roles that share a colour share its ANSI colour too, where
// both are text or both backgrounds: terminal_palette stops the program otherwise, as for a
// typo in the palettes above.
using AnsiRoles = std::array<std::uint8_t, std::size(THEME_ROLES)>;
struct AnsiPalette {
    const char* name;
    AnsiRoles roles;
};
//                                   bg tx br ac sb sf dm ut bd up dn gr sp pp wn
constexpr AnsiPalette ANSI_PLAIN{"", {0, 7, 15, 11, 4, 15, 8, 7, 8, 10, 9, 2, 8, 8, 3}};
constexpr std::array<AnsiPalette, 4> ANSI_PALETTES{{
    {"btop", {0, 7, 15, 2, 4, 15, 8, 7, 8, 10, 9, 2, 8, 8, 11}},
    {"dracula", {0, 15, 15, 13, 4, 15, 8, 7, 8, 10, 9, 10, 8, 8, 11}},
    {"nord", {0, 7, 15, 14, 4, 15, 8, 7, 8, 10, 9, 10, 8, 8, 11}},
    {"gruvbox-dark", {0, 7, 7, 10, 4, 7, 8, 7, 8, 10, 9, 2, 8, 8, 11}},
}};

}  // namespace

Rgb parse_hex_colour(std::string_view text) {
    while (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    if (text.size() < 6) std::abort();
    return Rgb{hex_pair(text, 0), hex_pair(text, 2), hex_pair(text, 4)};
}

std::vector<Theme> build_themes() {
    std::vector<Theme> themes;
    themes.reserve(PALETTES.size());
    for (const Palette& p : PALETTES) {
        Theme t;
        t.name = p[0];
        for (std::size_t i = 0; i < std::size(THEME_ROLES); ++i)
            t.*THEME_ROLES[i].colour = parse_hex_colour(p[i + 1]);
        themes.push_back(std::move(t));
    }
    return themes;
}

term::Palette terminal_palette(const Theme& theme) {
    const AnsiPalette* ansi = &ANSI_PLAIN;
    for (const AnsiPalette& p : ANSI_PALETTES)
        if (theme.name == std::string_view(p.name)) ansi = &p;
    term::Palette palette;
    const bool own = ansi != &ANSI_PLAIN;
    auto add = [own](std::vector<term::Palette::Entry>& entries, term::Rgb c, std::uint8_t index) {
        const auto same =
            std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.rgb == c; });
        if (same == entries.end()) {
            entries.push_back({c, index});
            return;
        }
        // Two roles in one colour: a theme's own layout gives them one ANSI colour; the plain
        // one, made for no theme in particular, keeps the first role's.
        if (own && same->ansi != index) std::abort();
    };
    const term::Rgb background = ui::rgb(theme.background), popup = ui::rgb(theme.popup_bg);
    for (std::size_t i = 0; i < std::size(THEME_ROLES); ++i) {
        const term::Rgb c = ui::rgb(theme.*THEME_ROLES[i].colour);
        if (ROLE_DRAWN[i] & AS_TEXT) add(palette.foregrounds, c, ansi->roles[i]);
        if (ROLE_DRAWN[i] & AS_BACKGROUND) {
            add(palette.backgrounds, c, ansi->roles[i]);
            // The screen and the dialogs are surfaces; any other background marks something.
            if (c != background && c != popup &&
                std::find(palette.highlights.begin(), palette.highlights.end(), c) ==
                    palette.highlights.end())
                palette.highlights.push_back(c);
        }
    }
    palette.alarms.push_back(ui::rgb(theme.down));
    return palette;
}

}  // namespace hostlark
