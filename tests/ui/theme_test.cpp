#include "ui/theme.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace hostlark {
namespace {

TEST(Theme, ParsesHexColours) {
    struct Case {
        const char* text;
        Rgb expected;
    };
    const std::array<Case, 5> cases{{
        {"#161a22", {0x16, 0x1a, 0x22}},
        {"#161A22", {0x16, 0x1a, 0x22}},
        {"##fb4934", {0xfb, 0x49, 0x34}},
        {"a3be8c", {0xa3, 0xbe, 0x8c}},
        {"#000000", {0, 0, 0}},
    }};
    for (const auto& c : cases)
        EXPECT_EQ(parse_hex_colour(c.text), c.expected) << c.text;
}

TEST(ThemeDeathTest, MalformedColourStopsTheProgram) {
    EXPECT_DEATH(parse_hex_colour("#12345"), "");
    EXPECT_DEATH(parse_hex_colour("#12g456"), "");
}

// Each palette written out role by role, in the role order of Theme.
TEST(Theme, BuildsTheFourPalettesInOrder) {
    using Roles = std::array<const char*, 14>;
    struct Expected {
        const char* name;
        Roles roles;
    };
    const std::array<Expected, 4> expected{{
        {"btop",
         {"#161a22", "#c8ccd4", "#eef0f6", "#8fb573", "#3f4a3e", "#e8f0e4", "#5a6375", "#a8adb9",
          "#5a6375", "#a3be8c", "#dc6d6d", "#8fb573", "#2c313c", "#1c1f28"}},
        {"dracula",
         {"#282a36", "#f8f8f2", "#f8f8f2", "#bd93f9", "#44475a", "#f8f8f2", "#6272a4", "#c0c2d0",
          "#44475a", "#50fa7b", "#ff5555", "#50fa7b", "#21222c", "#21222c"}},
        {"nord",
         {"#2e3440", "#d8dee9", "#eceff4", "#88c0d0", "#4c566a", "#eceff4", "#4c566a", "#b5bcc9",
          "#4c566a", "#a3be8c", "#bf616a", "#a3be8c", "#3b4252", "#242933"}},
        {"gruvbox-dark",
         {"#282828", "#ebdbb2", "#ebdbb2", "#b8bb26", "#504945", "#ebdbb2", "#665c54", "#bdae93",
          "#504945", "#b8bb26", "#fb4934", "#98971a", "#3c3836", "#1d2021"}},
    }};
    const auto themes = build_themes();
    ASSERT_EQ(themes.size(), expected.size());
    for (std::size_t i = 0; i < themes.size(); ++i) {
        const Theme& t = themes[i];
        const std::array<Rgb, 14> got{t.background,   t.text,         t.text_bright, t.accent,
                                      t.selection_bg, t.selection_fg, t.text_dim,    t.uptime,
                                      t.border,       t.up,           t.down,        t.graph,
                                      t.separator,    t.popup_bg};
        EXPECT_EQ(t.name, expected[i].name);
        for (std::size_t r = 0; r < got.size(); ++r)
            EXPECT_EQ(got[r], parse_hex_colour(expected[i].roles[r]))
                << expected[i].name << " role " << r;
    }
}

}  // namespace
}  // namespace hostlark
