/*
 * Renders lines, blocks, cleared areas and tables into small in-memory buffers, then compares the
 * text of the rows and the style of chosen cells. Expected rows keep their trailing blanks, so
 * padding and cut-off count as part of the result. The table tests also follow the scroll state,
 * which rendering reads and updates. The last one checks that a table holding only its visible
 * rows draws the same cells as one holding them all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widgets/block.h"
#include "widgets/clear.h"
#include "widgets/table.h"
#include "widgets/text.h"

namespace hostlark::widgets {
namespace {

constexpr term::Rgb RED{200, 0, 0};
constexpr term::Rgb BLUE{0, 0, 200};
constexpr term::Rgb GREY{90, 90, 90};

std::vector<std::string> rows_of(const term::Buffer& buf) {
    std::vector<std::string> out;
    // Rows are addressed by buffer coordinates, so the loop starts at the area's own top, not at
    // 0.
    for (std::uint16_t y = buf.area().y; y < buf.area().bottom(); ++y)
        out.push_back(buf.row_text(y));
    return out;
}

std::string dump(const term::Buffer& buf) {
    // The leading line break puts the picture below the failure message, and the bars make
    // trailing blanks visible.
    std::string out = "\n";
    for (const auto& r : rows_of(buf))
        out += "|" + r + "|\n";
    return out;
}

TEST(LineWidget, AlignsAndCutsAtTheRightEdge) {
    struct Case {
        Alignment align;
        std::vector<std::string> spans;
        std::uint16_t width;
        const char* expected;
    };
    // Centring rounds the left gap down: "abc" in 6 columns has 3 to spare, so 1 goes before it
    // and 2 after. A right-aligned line that is too wide loses columns from its start: "x中yz"
    // takes 5, so fitting 3 means dropping 2, which falls in the middle of the wide character.
    // That character goes whole and its remaining column stays blank, giving " yz".
    const std::vector<Case> cases{
        {Alignment::Left, {"abc"}, 6, "abc   "},
        {Alignment::Center, {"abc"}, 6, " abc  "},
        {Alignment::Center, {"ab", "c"}, 7, "  abc  "},
        {Alignment::Right, {"ab", "c"}, 6, "   abc"},
        {Alignment::Left, {"abc", "defgh"}, 5, "abcde"},
        // Too wide to align: starts at the left and is cut at the right...
        {Alignment::Center, {"abcdefgh"}, 5, "abcde"},
        // ...except a right-aligned line, which keeps its end.
        {Alignment::Right, {"abcdefgh"}, 5, "defgh"},
        {Alignment::Right, {"ab", "cd", "efg"}, 4, "defg"},
        {Alignment::Right, {"x中yz"}, 3, " yz"},
        {Alignment::Left, {"a", "─", "b"}, 2, "a─"},
        // A wide character that does not fit ends the line; nothing is drawn after it.
        {Alignment::Left, {"ab中", "x"}, 3, "ab "},
        {Alignment::Left, {"a中", "x"}, 4, "a中x"},
        // A grapheme cluster is measured, cut and left out whole, as set_string places it.
        {Alignment::Right, {"x👩‍💻yz"}, 3, " yz"},
        {Alignment::Right, {"x👩‍💻yz"}, 4, "👩‍💻yz"},
        {Alignment::Right, {"e\u0301xy"}, 2, "xy"},
        {Alignment::Right, {"ab🇩🇪"}, 3, "b🇩🇪"},
        {Alignment::Center, {"🇩🇪"}, 4, " 🇩🇪 "},
        {Alignment::Left, {"ab👩‍💻", "x"}, 3, "ab "},
    };
    for (const auto& c : cases) {
        // The buffer starts at (3, 1), so a line drawn from column 0 instead of the area's left
        // edge would fail.
        term::Buffer buf(term::Rect{3, 1, c.width, 1});
        Line line;
        line.align = c.align;
        for (const auto& s : c.spans)
            line.spans.push_back(Span{s, {}});
        line.render(buf.area(), buf);
        EXPECT_EQ(buf.row_text(1), c.expected) << c.spans[0] << " in " << c.width;
    }
}

TEST(LineWidget, SpanColoursPatchWhatIsBeneath) {
    term::Buffer buf(term::Rect{0, 0, 6, 1});
    // Both colours are laid down first, so that the checks can tell a value the span set from one
    // it left alone.
    buf.set_style(buf.area(), term::Style{GREY, BLUE, {}});
    Line line({Span{"ab", term::fg_bold(RED)}, Span{"cd", {}}});
    line.render(buf.area(), buf);

    EXPECT_EQ(buf.cell(0, 0).fg, RED);
    EXPECT_TRUE(buf.cell(1, 0).bold);
    EXPECT_EQ(buf.cell(1, 0).bg, BLUE) << "no background of its own: the old one stays";
    EXPECT_EQ(buf.cell(2, 0).fg, GREY) << "an uncoloured span keeps the colour beneath";
    EXPECT_FALSE(buf.cell(2, 0).bold);
    EXPECT_EQ(buf.cell(3, 0).symbol, "d");
    EXPECT_EQ(buf.cell(4, 0).symbol, " ");
}

TEST(LineWidget, LinesStopAtTheAreaBottom) {
    term::Buffer buf(term::Rect{0, 0, 4, 3});
    // The area is rows 1 and 2 of the buffer. "one" takes the first and the empty line uses up the
    // second, so "two" and "three" are dropped and row 0 stays blank.
    render_lines({Line("one"), Line{}, Line("two"), Line("three")}, term::Rect{0, 1, 4, 2}, buf);
    EXPECT_EQ(rows_of(buf), (std::vector<std::string>{"    ", "one ", "    "})) << dump(buf);
}

TEST(BlockWidget, BordersBackgroundAndTitlePlacement) {
    struct Case {
        const char* name;
        std::optional<Line> title;
        std::vector<std::string> expected;
    };
    Line centred("ab");
    centred.align = Alignment::Center;
    // The title has the 8 columns between the corners. A centred "ab" leaves 6, so 3 border cells
    // stand on each side, and a title of 10 letters is cut to 8.
    const std::vector<Case> cases{
        {"no title", std::nullopt, {"╭────────╮", "│        │", "╰────────╯"}},
        {"left title after the corner", Line("ab"), {"╭ab──────╮", "│        │", "╰────────╯"}},
        {"centred title", centred, {"╭───ab───╮", "│        │", "╰────────╯"}},
        {"long title stops before the corner",
         Line("abcdefghij"),
         {"╭abcdefgh╮", "│        │", "╰────────╯"}},
    };
    for (const auto& c : cases) {
        term::Buffer buf(term::Rect{0, 0, 10, 3});
        Block{term::fg(GREY), BLUE, c.title}.render(buf.area(), buf);
        EXPECT_EQ(rows_of(buf), c.expected) << c.name << dump(buf);
    }

    term::Buffer buf(term::Rect{0, 0, 10, 3});
    // The title's span has a foreground but no background, so it must take the block's background
    // like the border around it.
    Line title({Span{"ab", term::fg(RED)}});
    Block{term::fg(GREY), BLUE, title}.render(buf.area(), buf);
    EXPECT_EQ(buf.cell(0, 0).fg, GREY);
    EXPECT_EQ(buf.cell(1, 0).fg, RED);
    // The title fills columns 1 and 2; from column 3 the border has its own colour again.
    EXPECT_EQ(buf.cell(3, 0).fg, GREY);
    for (const auto& cell : buf.cells())
        EXPECT_EQ(cell.bg, BLUE) << "borders included";
    EXPECT_FALSE(buf.cell(5, 1).fg) << "the inside gets no foreground";
    // The inner area loses one cell on each side, title or not: 10 by 4 at (2, 3) becomes 8 by 2
    // at (3, 4).
    EXPECT_EQ(Block::inner(term::Rect{2, 3, 10, 4}), (term::Rect{3, 4, 8, 2}));
}

TEST(ClearWidget, ResetsEveryCellOfTheArea) {
    term::Buffer buf(term::Rect{0, 0, 4, 2});
    buf.set_string(0, 0, "abcd", term::Style{RED, BLUE, true});
    buf.set_string(0, 1, "efgh", term::Style{RED, BLUE, true});
    // Only columns 1 and 2 are cleared, so columns 0 and 3 show whether the widget keeps to its
    // area.
    Clear{}.render(term::Rect{1, 0, 2, 2}, buf);
    EXPECT_EQ(rows_of(buf), (std::vector<std::string>{"a  d", "e  h"}));
    // Comparing with a default cell catches leftover colours, which the row text cannot show.
    EXPECT_EQ(buf.cell(1, 0), term::Cell{});
    EXPECT_EQ(buf.cell(2, 1), term::Cell{});
    EXPECT_EQ(buf.cell(3, 1).bg, BLUE);
}

// Makes one table cell from each string. The style belongs to the row, not to the cells, so a test
// can give a single cell its own style on top.
Row text_row(std::vector<std::string> cells, term::Style style = {}) {
    Row row;
    row.style = style;
    for (auto& c : cells)
        row.cells.emplace_back(std::move(c));
    return row;
}

TEST(TableWidget, ColumnsRowStylesAndCutOff) {
    Table table;
    // One blank column separates neighbours, so the columns start at 0, 4 and 9 and would end at
    // 14. The buffer is 13 wide, which cuts the last column from 5 to 4: "fffffff" shows as
    // "ffff".
    table.widths = {3, 4, 5};
    table.header = text_row({"Abc", "Defgh", "X"}, term::fg_bold(GREY));
    table.rows.push_back(text_row({"a", "bb", "ccc"}));
    Row selected = text_row({"d", "e", "fffffff"}, term::Style{RED, BLUE, {}});
    // This cell has its own foreground and no background, to show that the two styles combine with
    // the cell's on top.
    selected.cells[1] = Line("e", term::fg(GREY));
    table.rows.push_back(selected);

    term::Buffer buf(term::Rect{0, 0, 13, 4});
    TableState state;
    table.render(buf.area(), buf, state);
    EXPECT_EQ(rows_of(buf), (std::vector<std::string>{"Abc Defg X   ", "a   bb   ccc ",
                                                      "d   e    ffff", "             "}))
        << dump(buf);

    EXPECT_TRUE(buf.cell(9, 0).bold) << "header style";
    // The loop includes the blank columns 3 and 8 between the cells, which must carry the row's
    // background too.
    for (std::uint16_t x = 0; x < 13; ++x)
        EXPECT_EQ(buf.cell(x, 2).bg, BLUE) << "row style spans the table width, x=" << x;
    EXPECT_EQ(buf.cell(0, 2).fg, RED);
    EXPECT_EQ(buf.cell(4, 2).fg, GREY) << "cell colour over the row's";
    // The row above the selected one has no style, so the background must not spill into it.
    EXPECT_FALSE(buf.cell(0, 1).bg);
}

TEST(TableWidget, ASpanningRowRunsAcrossTheColumns) {
    Table table;
    table.widths = {3, 4, 5};
    table.rows.push_back(text_row({"a", "bb", "ccc"}));
    Row heading = text_row({"a line longer than a column"}, term::Style{{}, BLUE, {}});
    // The row's one cell now ignores the column widths; without this flag it would be cut to the 3
    // columns of the first.
    heading.spans = true;
    table.rows.push_back(heading);
    table.rows.push_back(text_row({"d", "e", "f"}));

    // The columns need 3 + 1 + 4 + 1 + 5 = 14, so the fifteenth column shows that a spanning row
    // runs to the edge of the area and not just to the end of the columns.
    term::Buffer buf(term::Rect{0, 0, 15, 3});
    TableState state;
    table.render(buf.area(), buf, state);
    EXPECT_EQ(rows_of(buf),
              (std::vector<std::string>{"a   bb   ccc   ", "a line longer t", "d   e    f     "}))
        << dump(buf);
    for (std::uint16_t x = 0; x < 15; ++x)
        EXPECT_EQ(buf.cell(x, 1).bg, BLUE) << "x=" << x;
}

TEST(TableWidget, ScrollsToKeepTheSelectionVisible) {
    struct Case {
        const char* name;
        std::size_t rows;
        std::optional<std::size_t> selected;
        std::size_t offset_before;
        // The offset moves no further than needed: with three rows visible, selecting row 7 gives
        // 7 - 3 + 1 = 5. Without a selection it is limited to the last row, not to the last full
        // page, so 9 of 5 rows becomes 4. A selection of 8 in 5 rows counts as row 4 and gives 2.
        std::size_t offset_after;
    };
    // Three visible rows below the header.
    const std::vector<Case> cases{
        {"visible selection keeps the offset", 10, 4, 2, 2},
        {"selection below scrolls down", 10, 7, 2, 5},
        {"selection just below", 10, 5, 2, 3},
        {"selection above scrolls up", 10, 1, 4, 1},
        {"no selection keeps the offset", 10, std::nullopt, 4, 4},
        {"offset past the rows is clamped", 5, std::nullopt, 9, 4},
        {"selection past the rows counts as the last", 5, 8, 0, 2},
        {"no rows", 0, 3, 6, 0},
    };
    for (const auto& c : cases) {
        Table table;
        table.widths = {2};
        table.header = text_row({"H"});
        for (std::size_t i = 0; i < c.rows; ++i)
            table.rows.push_back(text_row({std::to_string(i)}));
        // Four lines are the header and the three visible rows.
        term::Buffer buf(term::Rect{0, 0, 2, 4});
        TableState state{c.selected, c.offset_before};
        table.render(buf.area(), buf, state);
        EXPECT_EQ(state.offset, c.offset_after) << c.name;
        // Even a selection past the last row keeps its value; it is limited only for working out
        // the offset.
        EXPECT_EQ(state.selected, c.selected) << c.name << ": the selection is not touched";
        if (c.rows > 0) {
            // Each row's text is its own index, so the first line under the header tells which row
            // was drawn there. It is padded to the column width to match the buffer.
            std::string first = std::to_string(c.offset_after);
            first.resize(2, ' ');
            EXPECT_EQ(buf.row_text(1), first) << c.name << dump(buf);
        }
    }
}

TEST(TableWidget, BuildingOnlyTheWindowDrawsWhatAllRowsDraw) {
    struct Case {
        const char* name;
        std::optional<std::size_t> selected;
        std::size_t offset_before;
        // How many rows the window should hold. An offset of 40 in 12 rows is pulled back to row
        // 11, so only one is left to show.
        std::size_t shown;
    };
    // Four rows fit under the header.
    const std::vector<Case> cases{
        {"selection below scrolls down", 8, 0, 4},
        {"selection above scrolls up", 2, 6, 4},
        {"no selection, offset past the rows", std::nullopt, 40, 1},
        {"selection at the end", 11, 3, 4},
    };
    constexpr std::size_t ROWS = 12;
    // Text and colour both follow from the index in the full table, so rows built from the wrong
    // indices would not match.
    auto row = [](std::size_t i) {
        return text_row({std::to_string(i), "r" + std::to_string(i)},
                        i % 2 ? term::Style{RED, {}, {}} : term::Style{});
    };
    const term::Rect area{0, 0, 6, 5};
    for (const auto& c : cases) {
        Table all;
        all.widths = {2, 3};
        all.header = text_row({"H", "V"});
        for (std::size_t i = 0; i < ROWS; ++i)
            all.rows.push_back(row(i));
        term::Buffer expected(area);
        TableState expected_state{c.selected, c.offset_before};
        all.render(area, expected, expected_state);

        Table part;
        part.widths = all.widths;
        part.header = all.header;
        TableState state{c.selected, c.offset_before};
        // The window is asked for before any row exists, hence the separate row count. The header
        // must already be set, because it takes one of the five lines. The call also moves the
        // state's offset, as a full render would.
        const Table::Window shown = part.window(area, ROWS, state);
        EXPECT_EQ(shown.last - shown.first, c.shown) << c.name;
        // The end is exclusive: selecting row 8 from offset 0 gives rows 5 up to but not including
        // 9.
        for (std::size_t i = shown.first; i < shown.last; ++i)
            part.rows.push_back(row(i));
        term::Buffer got(area);
        // The partial table's first row is already the first visible one, so it is drawn with a
        // fresh state; passing the scrolled offset would skip rows a second time.
        TableState from_first;
        part.render(area, got, from_first);

        EXPECT_EQ(state, expected_state) << c.name;
        // Whole cells are compared, so a difference in style fails as well as one in text.
        EXPECT_EQ(got.cells(), expected.cells()) << c.name << dump(got) << dump(expected);
    }
}

}  // namespace
}  // namespace hostlark::widgets
