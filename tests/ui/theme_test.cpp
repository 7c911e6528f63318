#include "ui/theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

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

// Relative luminance (WCAG), for telling whether one colour reads on another.
double luminance(Rgb c) {
    auto channel = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

double contrast(Rgb a, Rgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What the palettes are for, checked role by role rather than copied: the t key walks the four
// themes in this order, and in each one the texts read on the surfaces they are drawn on, up
// and down differ, and the selected row stands out.
TEST(Theme, FourPalettesWhoseRolesDoTheirJobs) {
    const auto themes = build_themes();
    ASSERT_EQ(themes.size(), 4u);
    const char* names[] = {"btop", "dracula", "nord", "gruvbox-dark"};
    for (std::size_t i = 0; i < themes.size(); ++i) {
        const Theme& t = themes[i];
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.name, names[i]);
        for (Rgb surface : {t.background, t.popup_bg}) {
            for (Rgb text : {t.text, t.text_bright, t.accent, t.up, t.down})
                EXPECT_GE(contrast(text, surface), 3.0);
            EXPECT_GE(contrast(t.text_dim, surface), 1.5) << "dim, but still visible";
        }
        EXPECT_GE(contrast(t.selection_fg, t.selection_bg), 4.5);
        EXPECT_NE(t.selection_bg, t.background);
        EXPECT_NE(t.up, t.down);
        EXPECT_GT(t.down.r, t.down.g) << "down is a red";
        EXPECT_GT(t.up.g, t.up.r) << "up is a green";
        EXPECT_GE(luminance(t.text_bright), luminance(t.text));
    }
    std::vector<Rgb> backgrounds;
    for (const Theme& t : themes)
        backgrounds.push_back(t.background);
    std::sort(backgrounds.begin(), backgrounds.end(),
              [](Rgb a, Rgb b) { return std::tie(a.r, a.g, a.b) < std::tie(b.r, b.g, b.b); });
    EXPECT_EQ(std::adjacent_find(backgrounds.begin(), backgrounds.end()), backgrounds.end())
        << "each theme looks different";
}

// The fifteenth role marks a probe that lost some of its echoes beside the graph's marks, the
// up and down colours: an amber (red over green over blue) that reads on the screen and is none
// of them.
TEST(Theme, WarnIsAnAmberApartFromTheMarksBesideIt) {
    for (const Theme& t : build_themes()) {
        SCOPED_TRACE(t.name);
        EXPECT_GT(t.warn.r, t.warn.g);
        EXPECT_GT(t.warn.g, t.warn.b);
        EXPECT_GE(t.warn.r, 0xc0);
        for (Rgb other : {t.graph, t.up, t.down, t.accent})
            EXPECT_NE(t.warn, other);
        for (Rgb surface : {t.background, t.popup_bg, t.selection_bg})
            EXPECT_GE(contrast(t.warn, surface), 3.0);
    }
}

}  // namespace
}  // namespace hostlark
