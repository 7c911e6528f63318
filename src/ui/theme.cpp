#include "ui/theme.h"

#include <array>
#include <cstdlib>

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
     "#5a6375", "#a3be8c", "#dc6d6d", "#8fb573", "#2c313c", "#1c1f28"},
    {"dracula", "#282a36", "#f8f8f2", "#f8f8f2", "#bd93f9", "#44475a", "#f8f8f2", "#6272a4",
     "#c0c2d0", "#44475a", "#50fa7b", "#ff5555", "#50fa7b", "#21222c", "#21222c"},
    {"nord", "#2e3440", "#d8dee9", "#eceff4", "#88c0d0", "#4c566a", "#eceff4", "#4c566a", "#b5bcc9",
     "#4c566a", "#a3be8c", "#bf616a", "#a3be8c", "#3b4252", "#242933"},
    {"gruvbox-dark", "#282828", "#ebdbb2", "#ebdbb2", "#b8bb26", "#504945", "#ebdbb2", "#665c54",
     "#bdae93", "#504945", "#b8bb26", "#fb4934", "#98971a", "#3c3836", "#1d2021"},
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

}  // namespace hostlark
