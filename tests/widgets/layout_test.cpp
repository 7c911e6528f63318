/*
 * Checks how a one-dimensional split shares out a rectangle between lengths, percentages and
 * minimums. The first test draws the pieces of a one-row area as letters, so that a case reads as
 * a picture of its result. The second compares exact rectangles for a vertical split inside a
 * margin. The last sweeps widths from 0 to 60 and checks only the tiling, whatever sizes the
 * pieces get.
 */
#include "widgets/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hostlark::widgets {
namespace {

// Each piece filled with its own letter, left to right: "aaabbc".
std::string letters(std::uint16_t width, const std::vector<Constraint>& constraints) {
    term::Rect area{0, 0, width, 1};
    // A column that no piece covers stays a dot, so a gap shows up in the comparison.
    std::string out(width, '.');
    char letter = 'a';
    for (const term::Rect& r : split(area, Direction::Horizontal, constraints)) {
        // The column serves directly as an index because the area starts at 0; a piece reaching
        // past the width would write outside the string.
        for (std::uint16_t x = r.x; x < r.right(); ++x)
            out[x] = letter;
        ++letter;
    }
    return out;
}

struct LayoutCase {
    const char* name;
    std::uint16_t width;
    std::vector<Constraint> constraints;
    const char* expected;
};

TEST(Layout, FillsPiecesByConstraint) {
    // With percentages the running total is rounded, not each share: three of 33 in 10 columns cut
    // at 3.3 and 6.6, so at 3 and 7, giving 3, 4 and 3. When space is short, minimums shrink
    // first: 5, 5 and 1 in 8 columns leave the minimum 2.
    const std::vector<LayoutCase> cases{
        {"lengths around a min", 10, {Length{3}, Min{0}, Length{2}}, "aaabbbbbcc"},
        {"min absorbs the rest", 10, {Min{2}, Length{3}}, "aaaaaaabbb"},
        {"min keeps its floor", 5, {Min{3}, Length{2}}, "aaabb"},
        {"two halves", 10, {Percentage{50}, Percentage{50}}, "aaaaabbbbb"},
        {"thirds: cut points rounded, the rest to the last",
         10,
         {Percentage{33}, Percentage{33}, Percentage{33}},
         "aaabbbbccc"},
        {"quarters share the rounding",
         10,
         {Percentage{25}, Percentage{25}, Percentage{25}, Percentage{25}},
         "aaabbcccdd"},
        {"a centred share keeps its size",
         24,
         {Percentage{43}, Percentage{14}, Percentage{43}},
         "aaaaaaaaaabbbbcccccccccc"},
        {"lengths after a fraction stay whole",
         10,
         {Percentage{15}, Length{3}, Percentage{15}, Min{0}},
         "aabbbcdddd"},
        {"lengths only: last takes the rest", 10, {Length{3}, Length{3}}, "aaabbbbbbb"},
        {"percentage rounds half up", 10, {Percentage{45}, Min{0}}, "aaaaabbbbb"},
        {"percentage rounds down", 7, {Percentage{30}, Min{0}}, "aabbbbb"},
        {"leftover split between mins", 5, {Min{1}, Min{1}}, "aaabb"},
        {"centred share",
         20,
         {Percentage{35}, Percentage{30}, Percentage{35}},
         "aaaaaaabbbbbbccccccc"},
        {"min shrinks first", 8, {Length{5}, Min{5}, Length{1}}, "aaaaabbc"},
        {"then lengths from the last", 4, {Length{5}, Min{5}, Length{1}}, "aaaa"},
        {"percentage gives way before a length", 8, {Percentage{50}, Length{6}}, "aabbbbbb"},
        {"nothing to split", 0, {Length{2}, Min{1}}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(letters(c.width, c.constraints), c.expected) << c.name;
}

TEST(Layout, VerticalWithMarginStaysInside) {
    const std::vector<Constraint> rows{Length{1}, Min{1}, Length{1}};
    // The margin takes one cell from each side, leaving 8 by 6 at (3, 4); the two fixed rows leave
    // 4 for the middle.
    auto parts = split(term::Rect{2, 3, 10, 8}, Direction::Vertical, rows, term::Margin{1, 1});
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], (term::Rect{3, 4, 8, 1}));
    EXPECT_EQ(parts[1], (term::Rect{3, 5, 8, 4}));
    EXPECT_EQ(parts[2], (term::Rect{3, 9, 8, 1}));
}

// However small the area, pieces tile it from its start and never reach past its end.
TEST(Layout, PiecesNeverLeaveTheArea) {
    // The fixed sizes add up to at most 52, so the sweep meets both shortage and surplus.
    const std::vector<std::vector<Constraint>> sets{
        {Length{5}, Length{3}, Length{4}, Min{5}, Length{1}},
        {Percentage{43}, Percentage{14}, Percentage{43}},
        {Percentage{80}, Percentage{80}, Min{3}},
        {Min{30}, Length{22}},
    };
    for (const auto& set : sets) {
        for (std::uint16_t w = 0; w <= 60; ++w) {
            // A start other than 0 exposes pieces placed relative to the area instead of the
            // buffer.
            term::Rect area{7, 1, w, 2};
            auto parts = split(area, Direction::Horizontal, set);
            ASSERT_EQ(parts.size(), set.size());
            std::uint32_t x = area.x;
            for (const auto& p : parts) {
                EXPECT_EQ(p.x, x) << "width " << w;
                EXPECT_LE(p.right(), area.right()) << "width " << w;
                EXPECT_EQ(p.y, area.y);
                EXPECT_EQ(p.height, area.height);
                // The next piece must start exactly here, which rules out gaps and overlaps.
                x = p.right();
            }
            EXPECT_EQ(x, area.right()) << "the pieces cover the whole width " << w;
        }
    }
}

}  // namespace
}  // namespace hostlark::widgets
