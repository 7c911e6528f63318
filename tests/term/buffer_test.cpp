/*
 * Draws into small buffers through set_string, set_style, reset_area and fill, then compares the
 * cells, row text and returned widths with expected values. Rows are read back one symbol per
 * column, where a wide character is its symbol followed by an empty string, so a half left without
 * its partner shows up at once. The set_string table comes first because later checks lean on it:
 * text_width must agree with what set_string reports, and fill is measured against set_string
 * called cell by cell.
 */
#include "term/buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hostlark::term {
namespace {

constexpr Rgb RED{200, 30, 30};
constexpr Rgb BLUE{10, 20, 90};
// U+FFFD, expected wherever a control character or an undecodable byte is written. A two-byte C1
// control gives one of these, while each byte of a cut-off sequence gives its own.
const std::string FFFD = "\xEF\xBF\xBD";
const std::string ZHONG = "\xE4\xB8\xAD";                      // 中, two columns
const std::string WEN = "\xE6\x96\x87";                        // 文, two columns
const std::string GRIN = "\xF0\x9F\x98\x80";                   // 😀, two columns
const std::string E_ACUTE = "e\xCC\x81";                       // e + combining acute
const std::string WOMAN_ZWJ = "\xF0\x9F\x91\xA9\xE2\x80\x8D";  // 👩 + zero-width joiner
const std::string LAPTOP = "\xF0\x9F\x92\xBB";
const std::string TECHNOLOGIST = WOMAN_ZWJ + LAPTOP;  // 👩‍💻, one cluster of two columns
const std::string RI_D = "\xF0\x9F\x87\xA9";          // regional indicators, one column alone
const std::string RI_E = "\xF0\x9F\x87\xAA";
const std::string FLAG_DE = RI_D + RI_E;                                // 🇩🇪, two columns
const std::string RED_HEART = "\xE2\x9D\xA4\xEF\xB8\x8F";               // ❤ + VS16, two columns
const std::string HANGUL_LVT = "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8";  // one syllable
// Takes no column of its own: it joins the cluster before it, and is dropped when the text starts
// with it.
const std::string ACUTE = "\xCC\x81";

// Walks the row from the area's left edge to its right edge in absolute coordinates, so y must be
// a row inside the buffer's area. The result has one entry per column, not per character.
std::vector<std::string> symbols(const Buffer& b, std::uint16_t y = 0) {
    std::vector<std::string> out;
    for (std::uint16_t x = b.area().x; x < b.area().right(); ++x)
        out.push_back(b.cell(x, y).symbol);
    return out;
}

struct SetStringCase {
    const char* name;
    std::string before;  // written at column 0 first
    std::uint16_t x;
    std::string text;
    // UINT16_MAX leaves the edge of the buffer as the only limit.
    std::uint16_t max_width;
    // Columns taken by text alone, as set_string returns them; before is not counted, nor are
    // characters left out for lack of room.
    std::uint16_t used;
    std::vector<std::string> cells;  // a wide character's right half is ""
};

// Each row is six columns wide. In "wide straddling two wides", before fills columns 0 to 3 with
// two characters; the emoji at column 1 then takes columns 1 and 2, one half of each, so the
// halves left in columns 0 and 3 become spaces. A wide character is never split to fit: after
// "abcde" one column remains, the character is left out and used stays 5. Literals are broken
// after some \x escapes because a following "a" would be read as another hex digit, and the NUL
// case passes its length because the text would otherwise end at the NUL.
const std::vector<SetStringCase> CASES = {
    {"plain", "", 1, "abc", UINT16_MAX, 3, {" ", "a", "b", "c", " ", " "}},
    {"cut at the edge", "", 3, "abcdef", UINT16_MAX, 3, {" ", " ", " ", "a", "b", "c"}},
    {"cut at max width", "", 0, "abcdef", 2, 2, {"a", "b", " ", " ", " ", " "}},
    {"cjk takes two cells",
     "",
     0,
     ZHONG + "a" + WEN,
     UINT16_MAX,
     5,
     {ZHONG, "", "a", WEN, "", " "}},
    {"emoji takes two cells", "", 1, GRIN, UINT16_MAX, 2, {" ", GRIN, "", " ", " ", " "}},
    {"wide that does not fit is left out",
     "",
     0,
     "abcde" + ZHONG,
     UINT16_MAX,
     5,
     {"a", "b", "c", "d", "e", " "}},
    {"wide that does not fit max width", "", 0, "a" + ZHONG, 2, 1, {"a", " ", " ", " ", " ", " "}},
    {"combining mark joins its cell",
     "",
     0,
     E_ACUTE + "x",
     UINT16_MAX,
     2,
     {E_ACUTE, "x", " ", " ", " ", " "}},
    {"zwj sequence takes one cell of two columns",
     "",
     0,
     TECHNOLOGIST + "x",
     UINT16_MAX,
     3,
     {TECHNOLOGIST, "", "x", " ", " ", " "}},
    {"flag takes one cell of two columns",
     "",
     1,
     FLAG_DE + RI_D + "x",
     UINT16_MAX,
     4,
     {" ", FLAG_DE, "", RI_D, "x", " "}},
    {"vs16 widens a pictograph",
     "",
     0,
     RED_HEART + "x",
     UINT16_MAX,
     3,
     {RED_HEART, "", "x", " ", " ", " "}},
    {"hangul jamo make one syllable",
     "",
     0,
     HANGUL_LVT + "a",
     UINT16_MAX,
     3,
     {HANGUL_LVT, "", "a", " ", " ", " "}},
    {"cluster that does not fit at the edge is left out",
     "",
     0,
     "abcde" + TECHNOLOGIST + "f",
     UINT16_MAX,
     5,
     {"a", "b", "c", "d", "e", " "}},
    {"flag that does not fit max width is left out",
     "",
     0,
     "a" + FLAG_DE + "b",
     2,
     1,
     {"a", " ", " ", " ", " ", " "}},
    {"mark with nothing before it is dropped",
     "",
     0,
     ACUTE + "a",
     UINT16_MAX,
     1,
     {"a", " ", " ", " ", " ", " "}},
    {"mark after a control joins its replacement",
     "",
     0,
     "\t" + ACUTE + "a",
     UINT16_MAX,
     2,
     {FFFD + ACUTE, "a", " ", " ", " ", " "}},
    {"cr lf are two replacements",
     "",
     0,
     "a\r\nb",
     UINT16_MAX,
     4,
     {"a", FFFD, FFFD, "b", " ", " "}},
    {"narrow over left half of wide",
     ZHONG + WEN,
     0,
     "x",
     UINT16_MAX,
     1,
     {"x", " ", WEN, "", " ", " "}},
    {"narrow over right half of wide",
     ZHONG + WEN,
     1,
     "x",
     UINT16_MAX,
     1,
     {" ", "x", WEN, "", " ", " "}},
    {"wide straddling two wides",
     ZHONG + WEN,
     1,
     GRIN,
     UINT16_MAX,
     2,
     {" ", GRIN, "", " ", " ", " "}},
    {"c0 controls", "", 0, "a\tb\n\r", UINT16_MAX, 5, {"a", FFFD, "b", FFFD, FFFD, " "}},
    {"escape sequence is not stored raw",
     "",
     0,
     "\x1b[2J",
     UINT16_MAX,
     4,
     {FFFD, "[", "2", "J", " ", " "}},
    {"del and c1",
     "",
     0,
     "\x7f\xC2\x9B"
     "a",
     UINT16_MAX,
     3,
     {FFFD, FFFD, "a", " ", " ", " "}},
    {"nul", "", 0, std::string("a\0b", 3), UINT16_MAX, 3, {"a", FFFD, "b", " ", " ", " "}},
    {"invalid utf8",
     "",
     0,
     "\xFF"
     "a\xC3(",
     UINT16_MAX,
     4,
     {FFFD, "a", FFFD, "(", " ", " "}},
    {"truncated utf8 at the end",
     "",
     0,
     "ab\xE4\xB8",
     UINT16_MAX,
     4,
     {"a", "b", FFFD, FFFD, " ", " "}},
};

TEST(Buffer, SetStringPlacesCells) {
    for (const auto& c : CASES) {
        // A fresh buffer for each case, so that nothing carries over; an empty before leaves the
        // row as six spaces.
        Buffer b(Rect{0, 0, 6, 1});
        b.set_string(0, 0, c.before, {});
        EXPECT_EQ(b.set_string(c.x, 0, c.text, {}, c.max_width), c.used) << c.name;
        EXPECT_EQ(symbols(b), c.cells) << c.name;
    }
}

TEST(Buffer, TextWidthCountsColumns) {
    // Widths add up by cluster, not by code point or byte: the third text is 2 + 2 + 1 = 5, since
    // the accent adds nothing to its e, and a flag followed by a lone indicator is 2 + 1 = 3.
    const std::vector<std::pair<std::string, std::uint16_t>> cases = {
        {"", 0},
        {"abc", 3},
        {ZHONG + GRIN + E_ACUTE, 5},
        {TECHNOLOGIST, 2},
        {WOMAN_ZWJ + "a", 3},
        {FLAG_DE + RI_D, 3},
        {RED_HEART, 2},
        {HANGUL_LVT, 2},
        {"\x1b[0m", 4},  // the control is drawn as one replacement character
        {"\xFF\xC3(", 3},
        {"\r\n", 2},
    };
    for (const auto& [text, width] : cases)
        EXPECT_EQ(text_width(text), width) << text;
}

// Line widths, alignment and cutting all rest on text_width meaning the columns set_string
// fills.
TEST(Buffer, TextWidthIsWhatSetStringUses) {
    const std::vector<std::string> texts = {
        "plain",
        TECHNOLOGIST + TECHNOLOGIST + "a" + WOMAN_ZWJ,
        FLAG_DE + RI_D + RI_E + RI_D,
        "e" + ACUTE + ACUTE + ZHONG + ACUTE,
        "\t" + ACUTE + "\r\n\x7F\xC2\x9B\xFF" + ACUTE,
        RED_HEART + HANGUL_LVT + GRIN + "\xF0\x9F\x8F\xBD",  // and a lone skin tone
        ACUTE + "x",
    };
    for (const auto& text : texts) {
        // Wide enough that no text here reaches the edge. set_string returns only the columns that
        // fitted, while text_width knows of no edge, so a narrower buffer would make the two
        // differ for long texts.
        Buffer b(Rect{0, 0, 80, 1});
        EXPECT_EQ(b.set_string(0, 0, text, {}), text_width(text)) << text;
    }
}

TEST(Buffer, StylesPatchAndWideHalvesShareColours) {
    Buffer b(Rect{0, 0, 6, 1});
    b.set_style(Rect{0, 0, 6, 1}, bg(BLUE));
    // Comes after the blue, which would otherwise cover it. With column 2 still blue, the check on
    // the right half's background would pass even if that half kept the colour beneath it.
    b.set_style(Rect{2, 0, 1, 1}, bg(RED));
    // The right half lands on a red cell but is drawn in the wide character's colours.
    b.set_string(1, 0, ZHONG, fg_bold(RED));
    const Cell& left = b.cell(1, 0);
    const Cell& right = b.cell(2, 0);
    EXPECT_EQ(left.fg, RED);
    EXPECT_EQ(left.bg, BLUE);  // unset in the style: kept from beneath
    EXPECT_TRUE(left.bold);
    EXPECT_EQ(right.fg, left.fg);
    EXPECT_EQ(right.bg, left.bg);
    EXPECT_EQ(right.bold, left.bold);
    // Column 3 lies just past the wide character, so it keeps the blue from the first set_style
    // and gets neither the red nor the bold.
    EXPECT_EQ(b.cell(3, 0), (Cell{" ", std::nullopt, BLUE, false}));
}

TEST(Buffer, ResetAreaCuttingAWideCharacterBlanksItsOtherHalf) {
    struct Case {
        const char* name;
        Rect area;
        std::vector<std::string> cells;
    };
    // The row before the reset has wide characters in columns 0-1 and 2-3, an x in column 4 and a
    // space in column 5. Resetting columns 1 and 2 takes one half of each wide character, so
    // columns 0 and 3 are blanked as well, though they lie outside the area. An area that ends
    // exactly between two characters touches only its own columns.
    const std::vector<Case> cases = {
        {"across the middle of two wides", Rect{1, 0, 2, 1}, {" ", " ", " ", " ", "x", " "}},
        {"right half only", Rect{3, 0, 1, 1}, {ZHONG, "", " ", " ", "x", " "}},
        {"left half only", Rect{0, 0, 1, 1}, {" ", " ", WEN, "", "x", " "}},
        {"one wide exactly", Rect{2, 0, 2, 1}, {ZHONG, "", " ", " ", "x", " "}},
        {"a wide just right stays whole", Rect{0, 0, 2, 1}, {" ", " ", WEN, "", "x", " "}},
        {"a wide just left stays whole", Rect{4, 0, 2, 1}, {ZHONG, "", WEN, "", " ", " "}},
        {"the whole row", Rect{0, 0, 6, 1}, {" ", " ", " ", " ", " ", " "}},
    };
    for (const auto& c : cases) {
        Buffer b(Rect{0, 0, 6, 1});
        b.set_string(0, 0, ZHONG + WEN + "x", fg(RED));
        b.reset_area(c.area);
        EXPECT_EQ(symbols(b), c.cells) << c.name;
    }
}

TEST(Buffer, FillWritesWhatSetStringWritesCellByCell) {
    struct Case {
        const char* name;
        Rect area;
        std::string symbol;
    };
    const std::string RULE = "\xE2\x94\x80";  // ─
    const std::vector<Case> cases = {
        {"a rule over plain cells", Rect{5, 0, 3, 2}, RULE},
        {"cutting a wide character on each side", Rect{1, 0, 2, 2}, RULE},
        {"over a whole wide character", Rect{2, 1, 2, 1}, "|"},
        {"a column down the rows", Rect{3, 0, 1, 2}, RULE},
        {"clipped to the buffer", Rect{6, 1, 9, 9}, "="},
        {"a wide symbol does not fit a column", Rect{0, 0, 8, 1}, ZHONG},
        {"a control character", Rect{4, 0, 2, 2}, "\t"},
        {"a combining sequence", Rect{0, 1, 3, 1}, E_ACUTE},
    };
    // Has no background, so a fill has to keep the one already in each cell, as set_string does.
    const Style style{RED, std::nullopt, true};
    for (const auto& c : cases) {
        Buffer base(Rect{0, 0, 8, 2});
        base.set_style(base.area(), bg(BLUE));
        base.set_string(0, 0, ZHONG + WEN + "xy", fg(BLUE));
        base.set_string(0, 1, "a" + ZHONG + WEN + "b", {});

        // Both buffers start as copies of the same base, and all their cells are compared, so a
        // change outside the filled area fails the case too.
        Buffer filled = base;
        filled.fill(c.area, c.symbol, style);
        Buffer expected = base;
        // The reference loop visits only cells the buffer has: for the area at 6,1 of size 9 by 9
        // that leaves columns 6 and 7 of row 1. Each call is limited to one column, so a wide
        // symbol is left out everywhere.
        const Rect r = c.area.intersection(expected.area());
        for (std::uint16_t y = r.y; y < r.bottom(); ++y)
            for (std::uint16_t x = r.x; x < r.right(); ++x)
                expected.set_string(x, y, c.symbol, style, 1);
        EXPECT_EQ(filled.cells(), expected.cells()) << c.name;
    }
    // Checks fill against literal values as well, without set_string as the reference. Nothing was
    // drawn beneath, so the background stays unset.
    Buffer b(Rect{0, 0, 3, 1});
    b.fill(b.area(), RULE, style);
    EXPECT_EQ(b.row_text(0), RULE + RULE + RULE);
    EXPECT_EQ(b.cell(1, 0), (Cell{RULE, RED, std::nullopt, true}));
}

TEST(Buffer, OffsetAreaUsesAbsoluteCoordinates) {
    Buffer b(Rect{10, 5, 4, 2});
    // The area spans columns 10 to 13, so from column 11 only three of the six letters fit.
    EXPECT_EQ(b.set_string(11, 6, "abcdef", {}), 3);
    EXPECT_EQ(b.row_text(6), " abc");
    // Column 9 is left of the area. The text is not clipped to its visible part: the second z
    // would land in column 10, yet nothing is drawn.
    EXPECT_EQ(b.set_string(9, 5, "zz", {}), 0);  // outside: nothing written
    EXPECT_EQ(b.row_text(5), "    ");
}

}  // namespace
}  // namespace hostlark::term
