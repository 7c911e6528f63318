/*
 * Draws complete frames of the main screen into a grid of cells and compares text, colour and bold
 * at fixed coordinates, so a change of one column in the layout shows up here. A test builds an
 * App from pairs of host configuration and host state, adjusts fields such as the mode, sort order
 * or filters, and passes it to render, whose Screen gives back the cells and the values a frame
 * reports, such as the table offset. The drawing context carries a fixed time, which is why the
 * clock text can be written out in the expectations. A few helpers that need no frame, such as the
 * history graph and the down box's sizing, are called directly.
 */
#include "ui/main_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/version.h"
#include "screen.h"
#include "ui/theme.h"

namespace hostlark::testing {
namespace {

using namespace hostlark::ui;

// A cell of the host table or of a line: where it starts, what it reads (padded to `width`),
// the colour of its first character and whether that one is bold.
struct CellCheck {
    // Zero-based screen column. On a screen with a margin the table's text starts at 2, after the
    // margin in column 0 and the border in column 1; without the margin it starts at 1.
    std::uint16_t x;
    // Counted in screen columns, not bytes: "● UP" is four columns wide although the bullet alone
    // takes three bytes in UTF-8.
    std::uint16_t width;
    std::string text;
    std::optional<Rgb> fg;  // none: the terminal's default
    bool bold = false;
};

// Padding the expected text to the full width makes the check fail on characters left over behind
// a short text, and an empty text asserts that the stretch is blank. Colour and bold are compared
// at the first cell alone, so a line made of several styled pieces needs one entry for each piece.
void expect_cells(const Screen& s, std::uint16_t y, const std::vector<CellCheck>& checks) {
    for (const auto& c : checks) {
        std::string padded = c.text;
        std::uint16_t used = term::text_width(c.text);
        // The guard matters beyond saving work: both operands are promoted to int, so a text wider
        // than its column would give a negative count, which the string constructor would take as
        // an enormous length.
        if (used < c.width) padded += std::string(c.width - used, ' ');
        EXPECT_EQ(s.text(c.x, y, c.width), padded) << "row " << y << " x " << c.x << s.dump();
        EXPECT_EQ(s.at(c.x, y).fg, c.fg) << "colour of '" << c.text << "' at x " << c.x;
        EXPECT_EQ(s.at(c.x, y).bold, c.bold) << "bold of '" << c.text << "' at x " << c.x;
    }
}

// Shared fixture: a fixed clock, a context to draw with and a small host list covering an alias, a
// down host and a host without a group. The echo tests derive from it to reuse the context.
class MainScreen : public ::testing::Test {
  protected:
    // Declared ahead of ctx because members are initialised in declaration order: the zone object
    // must exist before fixed_now() runs for the context.
    UtcZone zone;
    // The frames show this moment as 14:05:09. A test that needs another context copies this one
    // and changes the copy.
    DrawContext ctx{fixed_now(), false, {}};

    // router (alias of 192.168.1.1) up, 8.8.8.8 down with a stale latency, 10.0.0.9 up
    // without a group.
    static App mixed() {
        auto a = host("192.168.1.1", "lan", "router", 5);
        auto b = host("8.8.8.8", "wan");
        auto c = host("10.0.0.9", "");
        // State arguments are up or down, the last latency and the samples, oldest first, where 0
        // marks a failed probe. The uptime shares follow from the samples: two of three gives
        // 66.7% for the router, one of four gives 25.0% for 8.8.8.8.
        return app_with({{a, state(a, true, 12.4, {10, 0, 12})},
                         {b, state(b, false, 30, {5, 0, 0, 0})},
                         {c, state(c, true, 3, {3, 3})}});
    }
};

// Compares the complete text of one frame, row by row, and then spot-checks the styles. It is the
// place where a shift in any panel is seen first, because nothing in the frame is skipped.
TEST_F(MainScreen, EmptyHostListAt60x30) {
    App app = app_with({});
    app.theme_index = BTOP;
    Screen s = render(app, 60, 30, ctx);
    const std::string blank = " │                                                        │ ";
    std::vector<std::string> expected{
        "                                                            ",
        " ╭────────────────────────────────────────────────────────╮ ",
        " │                        ((•O•))                         │ ",
        " │                      ▐ hostlark ▌                      │ ",
        " │                                                        │ ",
        " ╰────────────────────────────────────────────────────────╯ ",
        " ╭ ▐ stats ▌ ─────────────────────────────────────────────╮ ",
        " │● 0 up   ● 0 down   ◐ —% up  ·  0 hosts  14:05:09 · btop│ ",
        " ╰────────────────────────────────────────────────────────╯ ",
        " ╭ ▐ last check ▌ —───────────────────────────────────────╮ ",
        " │Host               Status   Latency    Uptime           │ ",
        " │No hosts — press 'a' to add one                         │ ",
    };
    // The literal rows cover 0 to 11, and the blanks fill 12 to 26. The table's lower border, the
    // key bar and the bottom margin then bring the total to 30, the height asked for.
    while (expected.size() < 27)
        expected.push_back(blank);
    expected.push_back(" ╰────────────────────────────────────────────────────────╯ ");
    expected.push_back(" [a] add [e] edit [d] delete [h] history [?] help [q] quit  ");
    expected.push_back("                                                            ");
    EXPECT_EQ(s.rows(), expected) << s.dump();

    const Theme& t = app.theme();
    // Compares a whole cell: a blank with no foreground, the theme's background and no bold. The
    // missing foreground shows that the margin is filled without giving text a colour.
    EXPECT_EQ(s.at(0, 0), (term::Cell{" ", std::nullopt, rgb(t.background), false}))
        << "the margin shows the background only";
    EXPECT_EQ(s.at(1, 1).fg, t.border);
    EXPECT_EQ(s.at(26, 2).fg, t.accent);
    EXPECT_TRUE(s.at(26, 2).bold);
    EXPECT_EQ(s.at(25, 3).fg, t.accent) << "▐";
    EXPECT_EQ(s.at(27, 3).fg, t.text_bright) << "hostlark";
    EXPECT_TRUE(s.at(27, 3).bold);
    EXPECT_EQ(s.at(2, 11).fg, t.text_dim) << "the empty-list row";
    EXPECT_EQ(s.at(2, 10).fg, t.text_dim) << "headings";
    EXPECT_TRUE(s.at(2, 10).bold);
    // The title's fixed part fills columns 2 to 17, so what follows it starts at 18, whether that
    // is the dash used here or a time.
    EXPECT_EQ(s.at(18, 9).fg, t.text_dim) << "the em dash of the last check";
    EXPECT_EQ(s.at(4, 6).fg, t.accent) << "title bar";
    EXPECT_EQ(s.at(6, 6).fg, t.text_bright) << "title label";
    for (std::uint16_t x = 0; x < 60; ++x)
        EXPECT_EQ(s.at(x, 12).bg, t.background);
}

// Pins the full-width table, where all eight columns fit. The second host is selected so that the
// same frame shows a highlighted row next to plain ones.
TEST_F(MainScreen, HostRowsShowEveryColumn) {
    App app = mixed();
    app.selected = 1;
    Screen s = render(app, 120, 40, ctx);
    const Theme& t = app.theme();

    // One blank column separates neighbours, so a start is the previous start plus its width plus
    // one: 2+18+1 is 21, 21+18+1 is 40, and so on up to History at 88. Changing one width moves
    // the columns to its right and the numbers in the rows below. The headings stand on row 10,
    // after the margin, five banner rows, three rows of statistics and the table's title row.
    expect_cells(s, 10,
                 {{2, 18, "Host", t.text_dim, true},
                  {21, 18, "IP", t.text_dim, true},
                  {40, 8, "Status", t.text_dim, true},
                  {49, 10, "Latency", t.text_dim, true},
                  {60, 6, "Int", t.text_dim, true},
                  {67, 9, "Uptime", t.text_dim, true},
                  {77, 10, "Group", t.text_dim, true},
                  {88, 20, "History", t.text_dim, true}});
    // A graph of n samples takes 2n-1 columns and is pushed to the right edge of its column. Three
    // samples need 5, so they start at 88+20-5, which is 103, with the 15 columns before them
    // blank. The newest sample stands leftmost. The stored 12.4 reads as 12 ms.
    expect_cells(s, 11,
                 {{2, 18, "router", t.text_bright},
                  {21, 18, "192.168.1.1", t.text_dim},
                  {40, 8, "● UP", t.up},
                  {49, 10, "12 ms", t.text},
                  {60, 6, "5m", t.text_dim},
                  {67, 9, "66.7%", t.uptime},
                  {77, 10, "lan", t.text_dim},
                  {88, 15, "", t.text},
                  {103, 5, "■ _ ■", t.graph}});
    // The state still holds a latency of 30, but a down host shows a dash, not the figure of its
    // last reply. Blank cells carry the selection's foreground, while texts keep their own
    // colours. Four samples take 7 columns, hence the start at 101, and the mark there is the
    // newest, a failure.
    expect_cells(s, 12,
                 {{2, 18, "8.8.8.8", t.text_bright},
                  {21, 18, "", t.selection_fg},
                  {40, 8, "● DOWN", t.down},
                  {49, 10, "—", t.text},
                  {60, 6, "2m", t.text_dim},
                  {67, 9, "25.0%", t.uptime},
                  {77, 10, "wan", t.text_dim},
                  {88, 13, "", t.selection_fg},
                  {101, 7, "_ _ _ ■", t.down}});
    // This host has neither alias nor group, so both cells stay blank and the address stands in
    // the Host column. Its state is up with the sample list {3, 3}, which makes the 100.0%.
    expect_cells(s, 13,
                 {{2, 18, "10.0.0.9", t.text_bright},
                  {21, 18, "", t.text},
                  {49, 10, "3 ms", t.text},
                  {67, 9, "100.0%", t.uptime},
                  {77, 10, "", t.text}});

    EXPECT_TRUE(s.at(42, 11).bold) << "UP is bold";
    EXPECT_EQ(s.at(42, 12).fg, t.down);
    EXPECT_TRUE(s.at(42, 12).bold) << "DOWN is bold";
    EXPECT_EQ(s.at(107, 11).fg, t.graph) << "oldest sample, rightmost";
    EXPECT_EQ(s.at(105, 11).fg, t.down) << "the 0 sample";
    // The selection covers the whole table width; other rows keep the panel background.
    for (std::uint16_t x = 2; x < 118; ++x) {
        EXPECT_EQ(s.at(x, 12).bg, t.selection_bg) << "x " << x;
        EXPECT_EQ(s.at(x, 11).bg, t.background) << "x " << x;
    }
    // Column 112 lies past the History column, which ends at 107, so no cell text covers it and
    // the row's base colour is what shows.
    EXPECT_EQ(s.at(112, 12).fg, t.selection_fg);
    EXPECT_EQ(s.at(112, 11).fg, t.text);
}

// The latency column rounds as the history and the log do, and a reply under a millisecond
// says so instead of reading as 0 or 1.
TEST_F(MainScreen, LatencyColumnRoundsLikeTheHistory) {
    // 2.5 tells the rounding rules apart: halves go up to 3, where rounding to even would give 2,
    // while 3.5 gives 4 under both. Positive values below one are never rounded, so 0.5 and 0.9
    // both read as <1 ms. Exactly 0 and a negative value read as 0 ms.
    const std::vector<std::pair<double, std::string>> cases{
        {12, "12 ms"},  {2.5, "3 ms"},    {3.5, "4 ms"},  {14.49, "14 ms"}, {1, "1 ms"},
        {0.5, "<1 ms"}, {0.106, "<1 ms"}, {0.9, "<1 ms"}, {0, "0 ms"},      {-1, "0 ms"},
    };
    for (const auto& [latency, text] : cases) {
        auto h = host("10.0.0.9", "");
        App app = app_with({{h, state(h, true, latency, {1})}});
        Screen s = render(app, 120, 40, ctx);
        expect_cells(s, 11, {{49, 10, text, app.theme().text}});
    }
}

// Checks the wording, the counts and the rounding of the share first on plain text, then the
// styles of the pieces on the mixed list.
TEST_F(MainScreen, StatsFigures) {
    struct Case {
        std::size_t hosts, up;
        const char* line;
    };
    // The percentage is rounded to a whole number with halves going up: 1 of 8 is 12.5 and shows
    // 13, 3 of 8 is 37.5 and shows 38. One host takes the singular.
    const std::vector<Case> cases{
        {3, 2, "● 2 up   ● 1 down   ◐ 67% up  ·  3 hosts"},
        {8, 1, "● 1 up   ● 7 down   ◐ 13% up  ·  8 hosts"},
        {8, 3, "● 3 up   ● 5 down   ◐ 38% up  ·  8 hosts"},
        {2, 1, "● 1 up   ● 1 down   ◐ 50% up  ·  2 hosts"},
        {1, 1, "● 1 up   ● 0 down   ◐ 100% up  ·  1 host"},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<HostConfig, HostState>> hosts;
        // The first c.up hosts are up and the rest down. Their sample lists are empty, so the
        // figures must come from the current states and not from the history.
        for (std::size_t i = 0; i < c.hosts; ++i) {
            auto h = host("h" + std::to_string(i));
            hosts.push_back({h, state(h, i < c.up, 1, {})});
        }
        App app = app_with(std::move(hosts));
        Screen s = render(app, 120, 40, ctx);
        EXPECT_EQ(s.text(2, 7, term::text_width(c.line)), c.line) << s.dump();
    }

    App app = mixed();
    Screen s = render(app, 120, 40, ctx);
    const Theme& t = app.theme();
    // The gaps are three columns wide and have entries or checks of their own, since a colour
    // spilling into them would not change the text. The last piece starts at 30 and is 12 wide, so
    // the figures end at column 41.
    expect_cells(s, 7,
                 {{2, 2, "● ", t.up},
                  {4, 4, "2 up", t.up, true},
                  {8, 3, "", std::nullopt},
                  {11, 2, "● ", t.down},
                  {13, 6, "1 down", t.down, true},
                  {22, 2, "◐ ", t.accent},
                  {24, 6, "67% up", t.text_bright, true},
                  {30, 12, "  ·  3 hosts", t.text_dim}});
    EXPECT_FALSE(s.at(8, 7).fg) << "the gaps have no colour of their own";
}

// The panel's inner area ends before column 118 on this width. The start of the right part is
// therefore 118 minus its length: "14:05:09 · btop" is 15 columns and starts at 103, "14:05:09 ·
// gruvbox-dark" is 23 and starts at 95.
TEST_F(MainScreen, ClockAndThemeNameAreRightAligned) {
    App app = mixed();
    struct Case {
        std::size_t theme_index;
        std::uint16_t x;
        std::string text;
    };
    // The right part is as wide as its text, however long the theme's name.
    const std::vector<Case> cases{
        {BTOP, 103, "14:05:09 · btop"},
        {BTOP + 2, 103, "14:05:09 · nord"},
        {BTOP + 3, 95, "14:05:09 · gruvbox-dark"},
    };
    for (const auto& c : cases) {
        app.theme_index = c.theme_index;
        const Theme& t = app.theme();
        Screen s = render(app, 120, 40, ctx);
        EXPECT_EQ(s.text(c.x, 7, static_cast<std::uint16_t>(118 - c.x)), c.text) << s.dump();
        EXPECT_EQ(s.at(static_cast<std::uint16_t>(c.x - 1), 7).symbol, " ");
        EXPECT_EQ(s.at(c.x, 7).fg, t.text_dim);
        // The time takes eight columns and one blank follows, so the dot is the tenth cell, nine
        // past the start. It has the separator's colour, the time before it is dim and the theme's
        // name after it is in the accent colour.
        EXPECT_EQ(s.at(static_cast<std::uint16_t>(c.x + 9), 7).fg, t.separator);
        EXPECT_EQ(s.at(117, 7).fg, t.accent);
        EXPECT_EQ(s.at(0, 0).bg, t.background);
    }
    app.theme_index = 0;
    Screen s = render(app, 120, 40, ctx);
    EXPECT_EQ(s.text(103, 7, 15), "14:05:09 · test") << "distinct test palette";
}

// Rows of one line (the empty-list row, status and group headers) run across the whole table,
// not only its first column.
TEST_F(MainScreen, OneLineRowsSpanTheTable) {
    auto a = host("a1", "lan");
    auto b = host("b1", "lan");
    auto c = host("c1", "");
    // The three hosts are one up in lan, one down in lan and one down without a group, so the two
    // sort orders and the grouping produce different header rows from the same data.
    struct Case {
        const char* name;
        bool grouped;
        SortMode sort;
        std::vector<std::string> rows;  // from the first table row down, trailing blanks cut
    };
    // Hosts without a group are collected under "default". Its summary leaves out the up figure
    // because it would be zero, while lan has one of each and shows both. A status section shows a
    // plain count of hosts instead.
    const std::vector<Case> cases{
        {"no hosts", false, SortMode::Off, {"No hosts — press 'a' to add one"}},
        {"status sections",
         false,
         SortMode::DownFirst,
         {"── Down ── 2 hosts ──────────", "b1", "c1", "── Up ── 1 host ──────────", "a1"}},
        {"groups",
         true,
         SortMode::Name,
         {"── default ── 1 down ──────────", "c1", "── lan ── 1 up · 1 down ──────────", "a1",
          "b1"}},
    };
    struct Size {
        std::uint16_t width, height;
        std::uint16_t first;  // the first row under the headings
    };
    // The shorter screen has no banner: margin, three rows of statistics, table title and headings
    // fill rows 0 to 5, so the table starts at 6. The five banner rows move it to 11 on the taller
    // one.
    for (const auto& [width, height, first] : {Size{80, 24, 6}, Size{120, 40, 11}}) {
        for (const auto& k : cases) {
            // The name is a const char*, so it is wrapped in a std::string to compare the
            // characters. Comparing the pointer with the literal would compare addresses.
            App app = std::string(k.name) == "no hosts" ? app_with({})
                                                        : app_with({{a, state(a, true, 1, {1})},
                                                                    {b, state(b, false, 0, {0})},
                                                                    {c, state(c, false, 0, {0})}});
            app.grouped = k.grouped;
            app.sort_mode = k.sort;
            // An index past the list leaves no row highlighted, so the colours checked below are
            // those of the rows themselves.
            app.selected = 99;
            Screen s = render(app, width, height, ctx);
            const auto inner = static_cast<std::uint16_t>(width - 4);
            for (std::size_t i = 0; i < k.rows.size(); ++i) {
                std::string row = s.text(2, static_cast<std::uint16_t>(first + i), inner);
                // On a row of blanks find_last_not_of returns npos, and adding one wraps to 0, so
                // the whole row is erased instead of the call failing.
                row.erase(row.find_last_not_of(' ') + 1);
                // Host rows are cut at the first double blank, which leaves the name and drops the
                // other columns. Header rows contain single blanks between their parts and stay
                // whole. Inside this loop the variable hides the row number of the same name,
                // which the line reading the row still uses.
                const std::string first = row.substr(0, row.find("  "));
                EXPECT_EQ(first, k.rows[i])
                    << k.name << " at " << width << "x" << height << s.dump();
            }
            const Theme& t = app.theme();
            // The one case with a single row is the empty list. Column 30 lies past the Host
            // column, which ends at 19, but within the message, so the check shows that the
            // message is not confined to its first column.
            if (k.rows.size() == 1) {
                EXPECT_EQ(s.at(30, first).fg, t.text_dim) << "past the Host column";
            } else {
                EXPECT_EQ(s.at(25, first).fg, t.separator)
                    << k.name << " rules past the Host column";
                EXPECT_EQ(s.at(25, first).bg, t.background);
            }
            EXPECT_EQ(s.text(static_cast<std::uint16_t>(width - 2), first, 1), "│");
        }
    }
}

// The right part of the statistics panel is as wide as the clock and theme name; on a narrow
// screen the figures keep their room and the clock gives way first, keeping its end.
TEST_F(MainScreen, StatsClockSizedToItsText) {
    App app = mixed();
    app.theme_index = BTOP + 3;  // gruvbox-dark
    const std::string figures = "● 2 up   ● 1 down   ◐ 67% up  ·  3 hosts";
    struct Case {
        std::uint16_t width;
        std::string right;  // what ends the panel's inner row
    };
    const std::vector<Case> cases{
        {120, "14:05:09 · gruvbox-dark"},
        {80, "14:05:09 · gruvbox-dark"},
        {68, "14:05:09 · gruvbox-dark"},  // one blank column between the two parts
        {60, " · gruvbox-dark"},
        {52, "ox-dark"},
        {45, ""},
        {44, ""},
    };
    constexpr std::uint16_t y = 2;  // 24 rows: no banner above the panel
    for (const auto& c : cases) {
        Screen s = render(app, c.width, 24, ctx);
        const auto inner = static_cast<std::uint16_t>(c.width - 4);
        // The expected gap is whatever the two texts leave of the inner width. It is 1 in the
        // cases where the clock is cut, and 0 at 44 columns, where the figures fill the row.
        const auto gap = inner - term::text_width(figures) - term::text_width(c.right);
        EXPECT_EQ(s.text(2, y, inner), figures + std::string(gap, ' ') + c.right)
            << c.width << s.dump();
        EXPECT_EQ(s.at(41, y).fg, app.theme().text_dim) << "the figures' last column";
        if (!c.right.empty()) {
            EXPECT_EQ(s.at(static_cast<std::uint16_t>(c.width - 3), y).fg, app.theme().accent)
                << c.width;
        }
    }
}

// A set time follows the title directly: 16 columns of title and 19 of time make the 35 that are
// read. Clearing the string brings back the dash, in the same place and without an empty gap.
TEST_F(MainScreen, LastCheckTitle) {
    App app = mixed();
    app.last_check = "2025-03-07 14:05:01";
    Screen s = render(app, 120, 40, ctx);
    EXPECT_EQ(s.text(2, 9, 35), " ▐ last check ▌ 2025-03-07 14:05:01") << s.dump();
    EXPECT_EQ(s.at(18, 9).fg, app.theme().text_dim);

    app.last_check.clear();
    s = render(app, 120, 40, ctx);
    EXPECT_EQ(s.text(2, 9, 17), " ▐ last check ▌ —");
}

// Calls the graph without a frame. One mark uses two columns, a blank and the symbol, so a width
// of w holds w/2 marks, rounded down: width 3 shows one mark and width 1 none. When there are more
// samples than room the oldest are dropped, and unused columns are filled on the left.
TEST_F(MainScreen, HistoryGraph) {
    struct Case {
        std::vector<std::uint64_t> samples;  // oldest first
        std::uint16_t width;
        std::string expected;
    };
    // Forty successes with a failure put at the end: its mark must come out leftmost, since the
    // newest sample is drawn first, and just ten of the forty fit 20 columns.
    std::vector<std::uint64_t> forty(40, 7);
    forty.back() = 0;
    const std::vector<Case> cases{
        {{12, 0, 15}, 10, "     ■ _ ■"}, {forty, 20, " _ ■ ■ ■ ■ ■ ■ ■ ■ ■"},
        {{}, 20, std::string(20, ' ')},  {{5, 5}, 1, " "},
        {{1, 2, 3, 4, 0}, 3, "  _"},     {{9}, 2, " ■"},
    };
    const Theme theme = build_themes()[0];
    for (const auto& c : cases) {
        std::deque<std::uint64_t> history(c.samples.begin(), c.samples.end());
        Line line = history_graph(history, c.width, theme);
        EXPECT_EQ(line.width(), c.width);
        // The buffer is wider than the widest graph tested, so a line that drew past its width
        // would still land in cells.
        term::Buffer buf(term::Rect{0, 0, 30, 1});
        line.render(buf.area(), buf);
        // row_text gives bytes, and a mark takes three of them, so the cut is made from the end:
        // the 30-c.width unused columns are plain blanks of one byte each.
        EXPECT_EQ(buf.row_text(0).substr(0, buf.row_text(0).size() - (30 - c.width)), c.expected);
        for (std::uint16_t x = 0; x < c.width; ++x) {
            const auto& cell = buf.cell(x, 0);
            if (cell.symbol == "■") {
                EXPECT_EQ(cell.fg, theme.graph);
            } else if (cell.symbol == "_") {
                EXPECT_EQ(cell.fg, theme.down);
            } else {
                EXPECT_FALSE(cell.fg) << "fill and gaps are unstyled";
            }
        }
    }
}

// Pins the order of rows when the list is split by status, and that a highlight stays on its
// host's row. Header rows on both sides of the selected host must keep the panel's background.
TEST_F(MainScreen, StatusSectionsAndSelectionNextToAHeader) {
    App app = mixed();
    app.sort_mode = SortMode::DownFirst;
    // The selection is an index into the app's host list, not a row of the table: host 1 is drawn
    // on the second table row because the header comes first.
    app.selected = 1;  // 8.8.8.8, the only down host, right under the "Down" header
    Screen s = render(app, 120, 40, ctx);
    const Theme& t = app.theme();
    EXPECT_EQ(s.text(2, 11, 28), "── Down ── 1 host ──────────") << s.dump();
    EXPECT_EQ(s.text(2, 12, 7), "8.8.8.8");
    EXPECT_EQ(s.text(2, 13, 27), "── Up ── 2 hosts ──────────");
    EXPECT_EQ(s.text(2, 14, 10), "10.0.0.9  ") << "up-first section ordered by label";
    EXPECT_EQ(s.text(2, 15, 10), "router    ");
    for (std::uint16_t x = 2; x < 118; ++x) {
        EXPECT_EQ(s.at(x, 11).bg, t.background) << "header above the selection, x " << x;
        EXPECT_EQ(s.at(x, 12).bg, t.selection_bg) << "x " << x;
        EXPECT_EQ(s.at(x, 13).bg, t.background) << "header below the selection, x " << x;
    }
    EXPECT_EQ(s.at(5, 11).fg, t.down);
    EXPECT_TRUE(s.at(5, 11).bold);
    EXPECT_EQ(s.at(5, 13).fg, t.up);
    EXPECT_EQ(s.at(2, 13).fg, t.separator);
    EXPECT_EQ(s.at(11, 13).fg, t.text_dim) << "the count";
    // The header's text ends at column 28, so from 33 to the table's edge at 117 the row must be
    // blank. The host columns must not leave text behind it.
    EXPECT_EQ(s.text(33, 13, 85), std::string(85, ' '))
        << "a header row holds its line and nothing else";
}

// Tests the text and the styled pieces of the header line alone, without drawing a frame. Four of
// the five hosts are up over both groups, and the down one belongs to no group.
TEST_F(MainScreen, HeaderSummaries) {
    auto a = host("a1", "lan");
    auto b = host("a2", "lan");
    auto c = host("a3", "lan");
    auto d = host("d1", "");
    auto e = host("d2", "");
    App app = app_with({{a, state(a, true, 1, {1})},
                        {b, state(b, true, 1, {1})},
                        {c, state(c, true, 1, {1})},
                        {d, state(d, false, 0, {0})},
                        {e, state(e, true, 1, {1})}});
    app.group_filter = "lan";  // does not restrict the status counts
    struct Case {
        std::string label;
        std::string text;
    };
    // "Up" still counts four hosts although the filter is set to lan, which has three. In group
    // headers a figure of zero is left out, and a group name with no hosts gets the rule and no
    // figures.
    const std::vector<Case> cases{
        {"Up", "── Up ── 4 hosts ──────────"},
        {"Down", "── Down ── 1 host ──────────"},
        {"lan", "── lan ── 3 up ──────────"},
        {"default", "── default ── 1 up · 1 down ──────────"},
        {"empty", "── empty ── ──────────"},
    };
    for (const auto& c : cases) {
        Line line = table_header_line(app, c.label);
        term::Buffer buf(term::Rect{0, 0, 60, 1});
        line.render(buf.area(), buf);
        std::string row = buf.row_text(0);
        EXPECT_EQ(row.substr(0, c.text.size()), c.text);
    }

    const Theme& t = app.theme();
    Line line = table_header_line(app, "default");
    // The pieces are rule, name, rule, up count, dot, down count and closing rule. The size is
    // asserted rather than expected because the indexing below would otherwise read past the end.
    ASSERT_EQ(line.spans.size(), 7u);
    EXPECT_EQ(line.spans[1].style, fg_bold(t.text_bright));
    EXPECT_EQ(line.spans[3].style, fg(t.up));
    EXPECT_EQ(line.spans[4].style, fg(t.separator));
    EXPECT_EQ(line.spans[5].style, fg(t.down));
    EXPECT_EQ(line.spans[6].style, fg(t.separator));
    // In a status section the count is dim, since the section's name already carries the status
    // colour. Group headers colour their up and down figures instead.
    EXPECT_EQ(table_header_line(app, "Up").spans[3].style, fg(t.text_dim));
}

// Grouping, filter and sort order are switched on together: one header and its two hosts remain,
// and the row where wan would have followed is blank.
TEST_F(MainScreen, GroupedViewWithFilter) {
    auto a = host("a1", "lan");
    auto b = host("b1", "wan");
    auto c = host("c1", "lan");
    App app = app_with(
        {{a, state(a, true, 1, {1})}, {b, state(b, false, 0, {0})}, {c, state(c, false, 0, {0})}});
    app.grouped = true;
    app.group_filter = "lan";
    app.sort_mode = SortMode::Name;
    Screen s = render(app, 120, 40, ctx);
    EXPECT_EQ(s.text(2, 11, 18), "── lan ── 1 up · 1") << s.dump();
    EXPECT_EQ(s.text(2, 12, 2), "a1");
    EXPECT_EQ(s.text(2, 13, 2), "c1");
    EXPECT_EQ(s.text(2, 14, 18), std::string(18, ' ')) << "wan is filtered out";
    EXPECT_EQ(s.at(5, 11).fg, app.theme().text_bright) << "group names are not status colours";

    // The second frame is much wider so that the whole key bar fits and the names of the active
    // sort, filter and grouping still have room after it. Row 38 is the footer on 40 rows, just
    // above the bottom margin.
    s = render(app, 250, 40, ctx);
    const std::string status = "  sort: name  group: lan  grouped";
    auto at = s.find(status);
    ASSERT_TRUE(at) << s.dump();
    EXPECT_EQ(at->second, 38);
    EXPECT_EQ(s.at(at->first, 38).fg, app.theme().separator);
}

TEST_F(MainScreen, TableScrollsToTheSelectedRow) {
    std::vector<std::pair<HostConfig, HostState>> hosts;
    for (int i = 0; i < 12; ++i) {
        // Counting from 10 gives names of equal length whose alphabetical order equals their index
        // order, so sorting by label does not reorder them. Index 10 is host20.
        auto h = host("host" + std::to_string(i + 10));
        hosts.push_back({h, state(h, true, 1, {})});
    }
    App app = app_with(std::move(hosts));
    app.selected = 10;
    // Eleven rows: the statistics' line, the table's border and headings, six host rows, the
    // table's border and the footer. Rows 5 to 10 are shown.
    Screen s = render(app, 60, 11, ctx);
    // With six visible rows and the selection at index 10, the smallest offset that still shows it
    // is 10-6+1, which is 5. The selected host then stands on the last table row, at y 8.
    EXPECT_EQ(s.result.table_offset, 5u);
    app.table_offset = s.result.table_offset;  // as the loop keeps it
    EXPECT_EQ(s.text(1, 3, 6), "host15") << s.dump();
    EXPECT_EQ(s.text(1, 8, 6), "host20");
    EXPECT_EQ(s.at(1, 8).bg, app.theme().selection_bg);

    // A probe outcome re-sorts the list and the selected host moves to the top: the table
    // follows the host, not the row it used to be on.
    app.sort_mode = SortMode::UpFirst;
    // With this host alone up, the first table row is the "Up" heading and host20 is row 1. The
    // offset handed in is 5, so the frame must scroll back to 1.
    for (std::size_t i = 0; i < app.host_states.size(); ++i)
        app.host_states[i].up = i == 10;
    Screen after = render(app, 60, 11, ctx);
    EXPECT_EQ(after.result.table_offset, 1u) << "its row under the status heading" << after.dump();
    auto row = after.find("host20");
    ASSERT_TRUE(row) << after.dump();
    EXPECT_EQ(after.at(1, row->second).bg, app.theme().selection_bg);
}

// The down box lists exactly the hosts the header counts as down: those whose last probe of
// this run failed. A host no probe of this run has answered for is in neither, whatever the
// log said before.
TEST_F(MainScreen, TheDownBoxAndTheHeaderCountDownAlike) {
    struct Case {
        const char* name;
        bool probed;
        bool up;
        std::optional<bool> earlier_up;
        std::vector<std::uint64_t> samples;
        bool listed;
    };
    // The cases set the flag for a probe in this run, the current state, the earlier outcome from
    // the log and the samples against one another. The listed column follows the first two: a host
    // is listed when it was probed in this run and is not up.
    const std::vector<Case> cases{
        {"never probed", false, false, std::nullopt, {}, false},
        {"down before this run", false, false, false, {0, 0, 0}, false},
        {"one failure after successes", true, false, std::nullopt, {5, 5, 0}, true},
        {"up after failures", true, true, false, {0, 0, 0, 4}, false},
        {"down although its samples were up", true, false, true, {5, 5}, true},
    };
    std::vector<std::pair<HostConfig, HostState>> hosts;
    for (const auto& c : cases) {
        auto h = host(c.name);
        HostState s = state(h, c.up, 0, c.samples);
        // state() fills in a complete state from the samples, and the two fields under test are
        // overwritten afterwards. Setting them earlier would have no effect, since the object is
        // made by that call.
        s.probed = c.probed;
        s.earlier_up = c.earlier_up;
        hosts.push_back({h, s});
    }
    App app = app_with(std::move(hosts));
    auto listed = down_hosts(app.host_states);
    // down_hosts gives indices into the state list, and the hosts were added in the order of the
    // cases, so index i is case i.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(std::find(listed.begin(), listed.end(), i) != listed.end(), cases[i].listed)
            << cases[i].name;

    app.show_down_box = true;
    Screen s = render(app, 120, 40, ctx);
    // The share leaves out pending hosts: one up out of the three probed in this run is 33%,
    // whereas one of all five would read 20%.
    EXPECT_TRUE(s.find("● 1 up   ● 2 down   ○ 2 pending   ◐ 33% up  ·  5 hosts")) << s.dump();
    EXPECT_TRUE(s.find("down now ▌ 2 hosts")) << s.dump();
}

// Until its first probe of this run a host is pending: its own symbol, dim, no latency and no
// share where it has no checks; the log's last word on it is shown dimmed as what it was.
TEST_F(MainScreen, AHostNotYetProbedIsPendingNotDown) {
    auto fresh = host("fresh");
    auto known = host("known");
    // One host has a freshly made state with no history. The other has samples from the log and an
    // earlier outcome of down, but no probe in this run. Both count as pending in the header and
    // the section.
    HostState fresh_state = new_host_state(fresh);
    HostState known_state = state(known, false, 0, {4, 4, 0});
    known_state.probed = false;
    known_state.earlier_up = false;
    App app = app_with({{fresh, fresh_state}, {known, known_state}});
    app.sort_mode = SortMode::DownFirst;
    Screen s = render(app, 120, 40, ctx);
    const Theme& t = app.theme();
    EXPECT_TRUE(s.find("● 0 up   ● 0 down   ○ 2 pending   ◐ —% up  ·  2 hosts")) << s.dump();
    // Sorting puts both hosts in the pending section, even the one whose last logged outcome was
    // down, so no "Down" section may appear.
    EXPECT_TRUE(s.find("── Pending ── 2 hosts")) << s.dump();
    EXPECT_FALSE(s.find("── Down")) << s.dump();

    auto fresh_row = s.find("fresh");
    ASSERT_TRUE(fresh_row) << s.dump();
    const std::uint16_t y = fresh_row->second;
    EXPECT_EQ(s.text(40, y, 6), "○ WAIT") << s.dump();
    EXPECT_EQ(s.at(40, y).fg, t.text_dim);
    EXPECT_EQ(s.text(49, y, 1), "—");
    EXPECT_EQ(s.text(67, y, 1), "—") << "no checks, no share";

    auto known_row = s.find("known");
    ASSERT_TRUE(known_row) << s.dump();
    EXPECT_EQ(s.text(40, known_row->second, 6), "● DOWN");
    EXPECT_EQ(s.at(42, known_row->second).fg, t.text_dim) << "an earlier outcome, dimmed";
    // Two of the three logged samples succeeded. The share comes from the samples and does not
    // depend on whether this run has probed the host yet.
    EXPECT_EQ(s.text(67, known_row->second, 5), "66.7%") << "the log's checks still count";
}

// The box takes two border rows, one empty row at its bottom and its lines: one for the all-up
// message, or one for each listed host plus one for the remainder. Six hosts give 6+3, or 9 rows;
// nine give 6+1+3, or 10, because at most six are named.
TEST_F(MainScreen, DownBox) {
    struct Case {
        std::size_t down;
        std::uint16_t height;
        std::string title;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {0, 4, " ▐ down now ▌ 0 hosts ", {"● all hosts up"}},
        {1, 4, " ▐ down now ▌ 1 host ", {"● h0   lan · 3m · 0.0% up"}},
        {6,
         9,
         " ▐ down now ▌ 6 hosts ",
         {"● h0   lan · 3m · 0.0% up", "● h5   lan · 3m · 0.0% up"}},
        {7,
         10,
         " ▐ down now ▌ 7 hosts ",
         {"● h0   lan · 3m · 0.0% up", "● h5   lan · 3m · 0.0% up", "… 1 more down"}},
        {9,
         10,
         " ▐ down now ▌ 9 hosts ",
         {"● h0   lan · 3m · 0.0% up", "● h5   lan · 3m · 0.0% up", "… 3 more down"}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<HostConfig, HostState>> hosts;
        auto up = host("fine", "lan");
        hosts.push_back({up, state(up, true, 1, {1})});
        for (std::size_t i = 0; i < c.down; ++i) {
            auto h = host("h" + std::to_string(i), "lan", std::nullopt, 3);
            hosts.push_back({h, state(h, false, 0, {0, 0, 0})});
        }
        App app = app_with(std::move(hosts));
        app.show_down_box = true;
        // The height and the number listed are computed apart, and drawing has to agree with both.
        // The room of 40 passed here is ample, so the cap of six is the limit that shows.
        EXPECT_EQ(down_box_height(c.down, std::min<std::size_t>(c.down, 6)), c.height);
        EXPECT_EQ(down_box_listed(c.down, 40), std::min<std::size_t>(c.down, 6));
        Screen s = render(app, 120, 40, ctx);

        EXPECT_EQ(s.text(2, 9, term::text_width(c.title)), c.title) << s.dump();
        // The box starts on row 9, where the table's title would otherwise be, so its last row is
        // 9+height-1 and the table's title follows directly on 9+height.
        EXPECT_EQ(s.text(1, static_cast<std::uint16_t>(9 + c.height - 1), 1), "╰")
            << "height " << c.height << s.dump();
        EXPECT_EQ(s.text(2, static_cast<std::uint16_t>(9 + c.height), 15), " ▐ last check ▌");
        EXPECT_EQ(s.text(2, static_cast<std::uint16_t>(9 + c.height - 2), 116),
                  std::string(116, ' '))
            << "one empty row at the bottom";
        // First line, then (for more hosts) the sixth and the "more" line.
        std::vector<std::uint16_t> ys{10};
        if (c.lines.size() > 1) ys.push_back(15);
        if (c.lines.size() > 2) ys.push_back(16);
        for (std::size_t k = 0; k < c.lines.size(); ++k)
            EXPECT_EQ(s.text(2, ys[k], term::text_width(c.lines[k])), c.lines[k]) << s.dump();

        const Theme& t = app.theme();
        EXPECT_EQ(s.at(1, 9).fg, t.down) << "border";
        EXPECT_EQ(s.at(3, 9).fg, t.down) << "title bar";
        EXPECT_EQ(s.at(5, 9).fg, t.text_bright);
        EXPECT_TRUE(s.at(5, 9).bold);
        EXPECT_EQ(s.at(16, 9).fg, t.down) << "count";
        if (c.down == 0) {
            EXPECT_EQ(s.at(2, 10).fg, t.up);
            EXPECT_EQ(s.at(4, 10).fg, t.text_dim);
        }
        if (c.down > 6) {
            EXPECT_EQ(s.at(2, 16).fg, t.text_dim);
        }
    }
}

// With an alias the address follows in brackets: 4+6 puts it at 10, and its 14 columns end before
// the gap at 24. The host has no group, yet the dot before the interval stays, right after the
// gap. One success in four samples gives 25.0%.
TEST_F(MainScreen, DownBoxLineColoursAndAlias) {
    auto h = host("192.168.1.1", "", "router", 5);
    HostState st = state(h, false, 0, {4, 0, 0, 0});
    App app = app_with({{h, st}});
    app.show_down_box = true;
    Screen s = render(app, 120, 40, ctx);
    const Theme& t = app.theme();
    expect_cells(s, 10,
                 {{2, 2, "● ", t.down},
                  {4, 6, "router", t.text_bright},
                  {10, 14, " (192.168.1.1)", t.text_dim},
                  {24, 3, "", std::nullopt},
                  {27, 3, " · ", t.separator},
                  {30, 2, "5m", t.text_dim},
                  {32, 3, " · ", t.separator},
                  {35, 8, "25.0% up", t.uptime}});
    EXPECT_FALSE(s.at(4, 10).bold);
}

// In a mode with a dialog the footer gives the mode's title, three blanks and its keys. The delete
// question replaces that form with one line in the down colour and the host's name in bright text.
TEST_F(MainScreen, FooterPerMode) {
    auto h = host("db1", "", "database");
    App app = app_with({{h, state(h, true, 1, {1})}});
    struct Case {
        Mode mode;
        std::string title;
        std::string hint;
    };
    const std::vector<Case> cases{
        {mode::AddHost{}, "Add host", "[Tab]/[↑↓] move field   [Enter] add   [Esc] cancel"},
        {mode::EditHost{"db1", {}}, "Edit db1",
         "[Tab]/[↑↓] move field   [Enter] save   [Esc] cancel"},
        {mode::SortPicker{}, "Sort hosts", "[↑↓] pick   [Enter] apply   [Esc] cancel"},
        {mode::GroupFilter{}, "Filter group",
         "[↑↓] pick   [Enter] apply   [Space] show all   [Esc] cancel"},
        {mode::ImportCsv{}, "Import CSV", "[Enter] import   [Esc] cancel"},
        {mode::ExportCsv{}, "Export", "[Enter] export   [Esc] cancel"},
        {mode::History{0, HistoryRange::Last24h}, "History",
         "[←/→] range   [o] outages   [Esc/h] close"},
        {mode::Outages{}, "Outages", "[↑↓] select   [Enter] history   [Esc/o] close"},
    };
    const Theme& t = app.theme();
    for (const auto& c : cases) {
        app.mode = c.mode;
        Screen s = render(app, 120, 40, ctx);
        std::string line = c.title + "   " + c.hint;
        // Reads one column more than the line is wide, so that a hint left over from the key bar
        // directly behind it would be noticed.
        EXPECT_EQ(s.text(1, 38, term::text_width(line) + 1), line + " ") << s.dump();
        EXPECT_EQ(s.at(1, 38).fg, t.text_bright) << c.title;
        EXPECT_TRUE(s.at(1, 38).bold);
        auto hint_x = static_cast<std::uint16_t>(1 + term::text_width(c.title) + 3);
        EXPECT_FALSE(s.at(static_cast<std::uint16_t>(hint_x - 1), 38).fg);
        EXPECT_EQ(s.at(hint_x, 38).fg, t.text_dim) << c.title;
        EXPECT_FALSE(s.at(hint_x, 38).bold);
    }

    app.mode = mode::ConfirmDelete{};
    Screen s = render(app, 120, 40, ctx);
    EXPECT_EQ(s.text(1, 38, 17), "Delete db1? [y/n]") << "named by its name, not the alias";
    EXPECT_EQ(s.at(1, 38).fg, t.down);
    EXPECT_EQ(s.at(8, 38).fg, t.text_bright);
    EXPECT_TRUE(s.at(8, 38).bold);
    EXPECT_EQ(s.at(11, 38).fg, t.down);

    // The selection points past the one host. The question must still be drawn, with an empty
    // name, and must not read outside the list.
    app.selected = 5;
    s = render(app, 120, 40, ctx);
    EXPECT_EQ(s.text(1, 38, 14), "Delete ? [y/n]");
}

// A save that failed must not look like one that worked, nor an update that did not come
// like one that did: the reason leads the footer in every mode, the save's first.
TEST_F(MainScreen, WarningsLeadTheFooter) {
    auto h = host("db1", "");
    App app = app_with({{h, state(h, true, 1, {1})}});
    const Theme& t = app.theme();
    const std::string save = "changes not saved: moxlet.json: Read-only file system";
    const std::string update = "the last update did not complete";
    struct Case {
        std::uint16_t width, height;
        Mode mode;
        bool save_failed, update_failed;
        std::string line;
    };
    // On 80 columns the save warning takes 53 of the 78 usable ones, and three blanks follow. That
    // leaves 22 for the key bar, which shrinks to its last hints and so begins with [?] help. On
    // 120 columns there is room for it to begin with [a] add.
    const std::vector<Case> cases{
        {80, 24, mode::Normal{}, true, false, save + "   [?] help"},
        {120, 40, mode::Normal{}, true, false, save + "   [a] add"},
        {120, 40, mode::AddHost{}, true, false, save + "   Add host"},
        {80, 24, mode::ConfirmDelete{}, true, false, save + "   Delete db1"},
        {120, 40, mode::Normal{}, false, true, update + "   [a] add"},
        {120, 40, mode::ExportCsv{}, false, true, update + "   Export"},
        {160, 40, mode::Normal{}, true, true, save + "   " + update + "   [a] add"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        app.mode = c.mode;
        // The App is reused between cases, so both warnings are cleared before the wanted ones are
        // set. save_failure holds the reason alone, and the frame puts "changes not saved: "
        // before it, while the update warning is shown as stored.
        app.save_failure.reset();
        app.update_warning.reset();
        if (c.save_failed) app.save_failure = "moxlet.json: Read-only file system";
        if (c.update_failed) app.update_warning = update;
        Screen s = render(app, c.width, c.height, ctx);
        const auto row = static_cast<std::uint16_t>(c.height - 2);
        EXPECT_EQ(s.text(1, row, term::text_width(c.line)), c.line) << s.dump();
        for (const std::string* warning : {&save, &update}) {
            const std::size_t at = c.line.find(*warning);
            if (at == std::string::npos) continue;
            // find gives a byte offset, so the text before the warning is measured in columns to
            // get its screen position. The added 1 is the margin.
            const auto x = static_cast<std::uint16_t>(1 + term::text_width(c.line.substr(0, at)));
            EXPECT_EQ(s.at(x, row).fg, t.down) << *warning;
            EXPECT_TRUE(s.at(x, row).bold) << *warning;
        }
    }

    app.save_failure.reset();
    app.update_warning.reset();
    app.mode = mode::Normal{};
    Screen s = render(app, 80, 24, ctx);
    EXPECT_FALSE(s.find("not saved")) << s.dump();
    EXPECT_FALSE(s.find("did not complete")) << s.dump();
}

// Outcomes the uptime log did not take are shown the same way, after a failed save.
TEST_F(MainScreen, AFailedLogAppendLeadsTheFooterToo) {
    auto h = host("db1", "");
    App app = app_with({{h, state(h, true, 1, {1})}});
    const Theme& t = app.theme();
    const std::string log_warning = "outcomes not logged: uptime-log.csv: Disk quota exceeded";
    const std::string save_warning = "changes not saved: moxlet.json: Read-only file system";
    struct Case {
        std::optional<std::string> save_failure;
        std::string line;
    };
    // With both failures present the failed save stands first and the log's after it. The width of
    // 200 is there so that the two long texts and the start of the key bar fit on one row.
    const std::vector<Case> cases{
        {std::nullopt, log_warning + "   [a] add"},
        {"moxlet.json: Read-only file system", save_warning + "   " + log_warning + "   [a]"},
    };
    for (const auto& c : cases) {
        app.save_failure = c.save_failure;
        app.log_backlog.failure = "uptime-log.csv: Disk quota exceeded";
        Screen s = render(app, 200, 40, ctx);
        EXPECT_EQ(s.text(1, 38, term::text_width(c.line)), c.line) << s.dump();
        // Counts back from the end of the expected text. In the second case this lands on the
        // first letter of the log warning. In the first case the text ends in " add" as well, so
        // the position is four columns into the warning, at 5, which has the same style.
        const auto log_x = static_cast<std::uint16_t>(1 + term::text_width(c.line) -
                                                      term::text_width(log_warning + "   [a]"));
        EXPECT_EQ(s.at(log_x, 38).fg, t.down);
        EXPECT_TRUE(s.at(log_x, 38).bold);
    }

    app.save_failure.reset();
    app.log_backlog.failure.reset();
    Screen s = render(app, 200, 40, ctx);
    EXPECT_FALSE(s.find("not logged")) << s.dump();
}

// The key bar fits its row: hints leave from the least important, quitting and an announced
// update always stay, and what the table shows (sort, filter, grouping) is named only when it
// is not the plain list.
TEST_F(MainScreen, KeyBarFitsItsRowByRank) {
    const std::string all =
        " ↑/↓ select [a] add [e] edit [d] delete [h] history [/] search [f] filter group "
        "[g] group [s] sort [x] down box [t] theme [i] import csv [E] export ";
    const std::string last = "[?] help [q] quit ";
    struct Case {
        std::uint16_t width;
        bool portable;
        std::optional<std::string> version;
        std::optional<std::string> filter;
        std::string line;
    };
    // The usable width is the screen's minus two. The bar for 120 columns comes to exactly 118.
    // With the filter on 80 columns, the bar and "  group: lan" take 70 of 78, and "[/] search "
    // would need 11 more. On 52 the update hint and its notice take 49 of 50, so the filter's name
    // gives way too.
    const std::vector<Case> cases{
        {250, false, std::nullopt, std::nullopt, all + last},
        {250, true, std::nullopt, "lan", all + last + "  group: lan"},
        {250, true, "1.2.3", std::nullopt, all + "[u] update " + last + "  ↑ v1.2.3 available"},
        {120, false, std::nullopt, std::nullopt,
         "[a] add [e] edit [d] delete [h] history [/] search [f] filter group [g] group [s] sort "
         "[x] down box [?] help [q] quit "},
        {80, false, std::nullopt, "lan",
         "[a] add [e] edit [d] delete [h] history [?] help [q] quit   group: lan"},
        {80, true, "1.2.3", std::nullopt,
         "[a] add [e] edit [d] delete [u] update [?] help [q] quit   ↑ v1.2.3 available"},
        {52, true, "1.2.3", "lan", "[u] update [?] help [q] quit   ↑ v1.2.3 available"},
    };
    App app = app_with({});
    const Theme& t = app.theme();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " columns: " + c.line);
        app.available_version = c.version;
        app.group_filter = c.filter;
        // A copy, so that a portable case does not change the fixture's context for the cases
        // after it.
        DrawContext context = ctx;
        context.portable = c.portable;
        Screen s = render(app, c.width, 40, context);
        auto width = term::text_width(c.line);
        // Must stop the test: the padding below is computed as a difference, and a text longer
        // than the row would turn it into a huge string length.
        ASSERT_LE(width, c.width - 2u) << "the case itself must fit";
        EXPECT_EQ(s.text(1, 38, static_cast<std::uint16_t>(c.width - 2)),
                  c.line + std::string(c.width - 2 - width, ' '))
            << s.row(38);
        auto q = s.find("[q]");
        ASSERT_TRUE(q) << s.row(38);
        // A hint is drawn in three styles: brackets in the separator's colour, the key bold in the
        // accent colour and the label dim. The cell three past the bracket is the blank that
        // belongs to the label.
        EXPECT_EQ(s.at(q->first, 38).fg, t.separator);
        EXPECT_EQ(s.at(q->first + 1, 38).fg, t.accent);
        EXPECT_TRUE(s.at(q->first + 1, 38).bold);
        EXPECT_EQ(s.at(q->first + 3, 38).fg, t.text_dim);
        if (c.version) {
            auto notice = s.find("  ↑ v");
            ASSERT_TRUE(notice);
            EXPECT_EQ(s.at(notice->first + 2, 38).fg, t.accent);
            EXPECT_TRUE(s.at(notice->first + 2, 38).bold);
        }
    }
}

// The search line takes the footer: what is typed, its cursor, and the table already filtered.
TEST_F(MainScreen, TheSearchLineFiltersTheTable) {
    App app = mixed();
    app.text_filter = "LAN";
    app.mode = mode::Search{};
    Screen s = render(app, 120, 40, ctx);
    const auto line = s.find("/LAN");
    ASSERT_TRUE(line) << s.dump();
    EXPECT_EQ(line->second, 38);
    // Four columns past the slash is the first cell after the typed text. The cursor is drawn as a
    // bright background there, not as a character.
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(line->first + 4), 38).bg, app.theme().text_bright)
        << "the cursor after the text";
    EXPECT_TRUE(s.find("[Enter] keep   [Esc] clear"));
    EXPECT_TRUE(s.find("·  1 of 3 hosts")) << s.dump();
    EXPECT_TRUE(s.find("router"));
    EXPECT_FALSE(s.find("8.8.8.8"));

    // Kept after Enter, it is named in the key bar.
    app.mode = mode::Normal{};
    Screen kept = render(app, 200, 40, ctx);
    EXPECT_TRUE(kept.find("/LAN")) << kept.row(38);
}

// The help lists the keys of the tables the handler uses and scrolls no further than its end.
TEST_F(MainScreen, HelpListsTheKeysAndStopsAtItsEnd) {
    App app = mixed();
    app.mode = mode::Help{};
    Screen top = render(app, 100, 40, ctx);
    for (const char* text :
         {"Main screen", "add a host", "this help (also F1)", "quit (also Ctrl+C)", "[↑↓ PgUp"})
        EXPECT_TRUE(top.find(text)) << text << top.dump();
    EXPECT_EQ(top.result.help_scroll, 0u);

    // A scroll far past the end: the frame must show the last line, not an empty page, and report
    // the offset it really used so that the next key press starts from there.
    app.mode = mode::Help{1000, std::nullopt};
    app.checks_releases = false;
    Screen end = render(app, 100, 24, ctx);
    EXPECT_TRUE(end.find("hostlark " + std::string(CURRENT_VERSION) + " · release check off"))
        << end.dump();
    EXPECT_GT(end.result.help_scroll, 0u);
    EXPECT_LT(end.result.help_scroll, 1000u) << "the frame hands back the scroll it could show";
    // Drawn from one line less than the reported offset, the last line must vanish. This shows
    // that the reported value is the smallest that reaches the end. The check above that it is
    // greater than 0 keeps the subtraction meaningful.
    app.mode = mode::Help{end.result.help_scroll - 1, std::nullopt};
    EXPECT_FALSE(render(app, 100, 24, ctx).find("hostlark " + std::string(CURRENT_VERSION)))
        << "one line up, the last line is out of sight";
}

// A list longer than the table says where the selection is in it.
TEST_F(MainScreen, ALongListShowsTheSelectionsPlace) {
    std::vector<std::pair<HostConfig, HostState>> list;
    for (int i = 0; i < 40; ++i) {
        auto h = host("n" + std::to_string(i), i < 30 ? "lan" : "wan");
        list.push_back({h, state(h, true, 1, {1})});
    }
    App app = app_with(std::move(list));
    app.selected = 16;
    // The place is shown depending on how many rows the table had in the last frame, which the App
    // keeps. The index 16 reads as 17 because people count from one.
    app.table_page = 20;  // what the last frame showed
    EXPECT_TRUE(render(app, 120, 40, ctx).find("40 hosts  ·  17/40"));
    app.group_filter = "wan";
    // Hosts 30 to 39 are in wan, so the filter leaves ten. They fit a page of 20, and no place is
    // shown although the unfiltered list would need one.
    app.selected = 31;
    EXPECT_FALSE(render(app, 120, 40, ctx).find("/10")) << "ten hosts fit the table";
    app.group_filter.reset();
    app.table_page = 0;
    EXPECT_FALSE(render(app, 120, 40, ctx).find("/40")) << "before the first frame";
}

// With a filter on, the header counts what the table shows against the whole list.
TEST_F(MainScreen, AFilteredHeaderCountsShownOfAll) {
    App app = mixed();
    // The filter leaves the router alone of the three hosts, so the header names both numbers.
    app.group_filter = "lan";
    Screen s = render(app, 120, 40, ctx);
    EXPECT_TRUE(s.find("·  1 of 3 hosts")) << s.dump();
}

// Thirty hosts, each with an address, a display name, a group and twelve samples.
App many_hosts(std::size_t n = 30) {
    std::vector<std::pair<HostConfig, HostState>> hosts;
    for (std::size_t i = 0; i < n; ++i) {
        // The zero in front keeps the names equally long and in order. The alias "node-" then
        // counts host rows, and the address prefix "10.0.0." can appear in the IP column alone.
        const std::string k = (i < 10 ? "0" : "") + std::to_string(i);
        auto h = host("10.0.0." + k, "lan", "node-" + k);
        hosts.push_back({h, state(h, true, 12, {1, 2, 0, 4, 5, 6, 7, 8, 9, 10, 11, 12})});
    }
    return app_with(std::move(hosts));
}

// Words of the table's heading row, between its borders.
std::vector<std::string> heading_words(const Screen& s) {
    std::vector<std::string> words;
    auto at = s.find("│Host ");
    // Without a heading row the list stays empty, so the comparison in the test fails with a
    // message instead of reading a row that does not exist.
    if (!at) return words;
    std::string row = s.row(at->second);
    std::size_t pos = 0;
    while ((pos = row.find_first_not_of(" │", pos)) != std::string::npos) {
        // A missing blank or border gives npos, the largest value, so min picks the one that was
        // found. If both are missing the word runs to the end of the row and the next search ends
        // the loop. Headings containing a blank would come out as several words.
        const std::size_t end = std::min(row.find(' ', pos), row.find("│", pos));
        words.push_back(row.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

// Counts rows, not occurrences: a row holding the text twice counts once.
std::size_t rows_with(const Screen& s, std::string_view text) {
    std::size_t n = 0;
    for (const std::string& row : s.rows())
        if (row.find(text) != std::string::npos) ++n;
    return n;
}

// The table gets the rows first: under 30 rows the banner goes and the statistics panel's
// title names the program, under 16 the margin and the panel's borders go too. Columns that
// do not fit leave whole, in their order, so no heading is ever cut.
TEST_F(MainScreen, LayoutBySize) {
    enum class Top { Banner, NamedStats, StatsLine };
    struct Case {
        std::uint16_t width, height;
        Top top;
        std::vector<std::string> headings;
        std::size_t host_rows;
        std::size_t marks;  // of the graph, in one host row
    };
    const std::vector<std::string> all{"Host", "IP",     "Status", "Latency",
                                       "Int",  "Uptime", "Group",  "History"};
    const std::vector<std::string> no_ip{"Host",   "Status", "Latency", "Int",
                                         "Uptime", "Group",  "History"};
    // The host rows are what the fixed parts leave. At 120x40: 40 minus 2 margin, 5 banner, 3
    // statistics, 3 table frame and headings and 1 footer is 26. At 80x15: 15 minus 1, 3 and 1 is
    // 10. At 80 columns the other columns and gaps use 67 of 76, leaving 9 for the graph, or four
    // marks. Columns do not simply leave from the right: at 60, Uptime stays while Int goes.
    const std::vector<Case> cases{
        {120, 40, Top::Banner, all, 26, 10},
        {80, 30, Top::Banner, no_ip, 16, 4},
        {80, 29, Top::NamedStats, no_ip, 20, 4},
        {80, 24, Top::NamedStats, no_ip, 15, 4},
        {80, 16, Top::NamedStats, no_ip, 7, 4},
        {80, 15, Top::StatsLine, no_ip, 10, 5},  // no margin: two more columns for the graph
        {60, 15, Top::StatsLine, {"Host", "Status", "Latency", "Uptime"}, 10, 0},
        {40, 10, Top::StatsLine, {"Host", "Status", "Latency"}, 5, 0},
        {30, 8, Top::StatsLine, {"Host", "Status"}, 3, 0},
    };
    for (const auto& c : cases) {
        App app = many_hosts();
        Screen s = render(app, c.width, c.height, ctx);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + s.dump());
        const Theme& t = app.theme();

        EXPECT_EQ(heading_words(s), c.headings);
        EXPECT_EQ(rows_with(s, "node-"), c.host_rows);
        // The full set of headings is the one that includes IP, so its size tells whether
        // addresses should be found at all.
        EXPECT_EQ(rows_with(s, "10.0.0."), c.headings.size() == all.size() ? c.host_rows : 0u)
            << "the address shows only in its own column";
        const auto first = s.find("node-00");
        ASSERT_TRUE(first);
        const std::string row = s.row(first->second);
        std::size_t marks = 0;
        // Successes and failures are counted separately because the graph draws them with
        // different symbols. Adding one to a byte position is enough, since a UTF-8 symbol cannot
        // match from its middle.
        for (std::size_t at = row.find("■"); at != std::string::npos; at = row.find("■", at + 1))
            ++marks;
        for (std::size_t at = row.find('_'); at != std::string::npos; at = row.find('_', at + 1))
            ++marks;
        EXPECT_EQ(marks, c.marks);
        EXPECT_NE(row.find("● UP"), std::string::npos);
        EXPECT_EQ(s.find("((•O•))").has_value(), c.top == Top::Banner);
        EXPECT_EQ(s.find("▐ stats ▌").has_value(), c.top == Top::Banner);
        // The program's name is expected in two of the three layouts, in the banner or as the
        // title of the statistics panel. On the shortest screens it has no place.
        EXPECT_EQ(s.find("▐ hostlark ▌").has_value(), c.top != Top::StatsLine);
        if (c.top == Top::NamedStats) {
            // The panel's title in the banner's colours.
            EXPECT_EQ(s.text(1, 1, 14), "╭ ▐ hostlark ▌");
            EXPECT_EQ(s.at(3, 1).fg, t.accent);
            EXPECT_EQ(s.at(5, 1).fg, t.text_bright);
            EXPECT_TRUE(s.at(5, 1).bold);
            EXPECT_EQ(s.at(14, 1).fg, t.accent);
            EXPECT_EQ(s.text(2, 2, 10), "● 30 up   ");
        }
        if (c.top == Top::StatsLine) {
            EXPECT_EQ(s.text(0, 0, 10), "● 30 up   ") << "the figures, with no border or margin";
            EXPECT_EQ(s.at(0, 0).fg, t.up);
            EXPECT_EQ(s.text(0, 1, 1), "╭") << "the table right under them";
            EXPECT_NE(s.row(static_cast<std::uint16_t>(c.height - 1)).find("[q] quit"),
                      std::string::npos)
                << "the footer on the last row";
        }
    }
}

// At 80 columns a host row shows every column but the address, whole, with a graph.
TEST_F(MainScreen, At80ColumnsEveryColumnButTheAddressShows) {
    App app = mixed();
    app.selected = 1;
    Screen s = render(app, 80, 24, ctx);
    const Theme& t = app.theme();
    // Without the IP column the ones after Host move left by 19, its 18 columns and one gap.
    // History gets the remaining 9, from 69 to 77, right up to the border at 78.
    expect_cells(s, 5,
                 {{2, 18, "Host", t.text_dim, true},
                  {21, 8, "Status", t.text_dim, true},
                  {30, 10, "Latency", t.text_dim, true},
                  {41, 6, "Int", t.text_dim, true},
                  {48, 9, "Uptime", t.text_dim, true},
                  {58, 10, "Group", t.text_dim, true},
                  {69, 9, "History", t.text_dim, true}});
    expect_cells(s, 6,
                 {{2, 18, "router", t.text_bright},
                  {21, 8, "● UP", t.up},
                  {30, 10, "12 ms", t.text},
                  {41, 6, "5m", t.text_dim},
                  {48, 9, "66.7%", t.uptime},
                  {58, 10, "lan", t.text_dim},
                  {69, 4, "", t.text},
                  {73, 5, "■ _ ■", t.graph}});
    // Four samples need 7 of the 9 columns, so the graph starts at 71. This is the selected row,
    // so the two blanks before it carry the selection's foreground.
    expect_cells(s, 7, {{69, 2, "", t.selection_fg}, {71, 7, "_ _ _ ■", t.down}});
    EXPECT_EQ(s.text(78, 6, 1), "│");
}

// Below 30x8 the screen says only that it is too small, centred, in the theme's colours; no
// dialog is drawn over it and the table keeps its place.
TEST_F(MainScreen, BelowTheSmallestSizeOnlyANoticeShows) {
    struct Case {
        std::uint16_t width, height;
        std::vector<std::string> rows;  // trailing blanks cut
    };
    // The two lines are centred with halves rounded down: on 29x8 the 18 columns of the first
    // start at 5, the 20 of the second at 4, and the pair starts on row 3. At 12 columns shorter
    // wordings are used, at 5 even those are cut, and a single row holds the first line alone. A
    // screen of size zero must not fail.
    const std::vector<Case> cases{
        {29, 8, {"", "", "", "     terminal too small", "    need 30x8, have 29x8", "", "", ""}},
        {30, 7, {"", "", "      terminal too small", "     need 30x8, have 30x7", "", "", ""}},
        {120,
         7,
         {"", "", std::string(51, ' ') + "terminal too small",
          std::string(49, ' ') + "need 30x8, have 120x7", "", "", ""}},
        {20, 6, {"", "", " terminal too small", "need 30x8, have 20x6", "", ""}},
        {12, 3, {" too small", " need 30x8", ""}},
        {9, 1, {"too small"}},
        {5, 2, {"too s", "need"}},
        {0, 0, {}},
    };
    App app = mixed();
    // No table is drawn at these sizes, so the frame has to hand the offset back as it came in.
    // Otherwise the table would lose its place after the window is enlarged again.
    app.table_offset = 2;
    const Theme& t = app.theme();
    // A dialog mode or a status message would normally be drawn on top. The expected rows are the
    // same for the three modes, which proves that neither is.
    for (const Mode& m : {Mode{mode::Normal{}}, Mode{mode::AddHost{}}, Mode{mode::SortPicker{}}}) {
        app.mode = m;
        app.status = StatusMessage{"Import", "a status line", false};
        for (const auto& c : cases) {
            Screen s = render(app, c.width, c.height, ctx);
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + s.dump());
            std::vector<std::string> rows = s.rows();
            for (std::string& row : rows)
                row.erase(row.find_last_not_of(' ') + 1);
            EXPECT_EQ(rows, c.rows);
            EXPECT_EQ(s.result.table_offset, 2u);
            for (std::uint16_t y = 0; y < c.height; ++y)
                for (std::uint16_t x = 0; x < c.width; ++x)
                    EXPECT_EQ(s.at(x, y).bg, t.background) << x << "," << y;
            // The short piece of text is found even on five columns, where the line is cut to "too
            // s".
            if (const auto notice = s.find("too s")) {
                EXPECT_EQ(s.at(notice->first, notice->second).fg, t.text_bright);
                EXPECT_TRUE(s.at(notice->first, notice->second).bold);
            }
            if (const auto need = s.find("need")) {
                EXPECT_EQ(s.at(need->first, need->second).fg, t.text_dim);
            }
        }
    }

    // The smallest size itself shows the screen.
    app.mode = mode::Normal{};
    app.status.reset();
    // At exactly 30x8 the usual screen appears with the two columns Host and Status, which need 27
    // of the 28 inner columns.
    Screen s = render(app, 30, 8, ctx);
    EXPECT_FALSE(s.find("too small")) << s.dump();
    EXPECT_TRUE(s.find("│Host               Status   │")) << s.dump();
}

TEST_F(MainScreen, DownBoxListedFitsItsRoom) {
    struct Case {
        std::size_t down, room;
        // No value means that the box is not drawn. That differs from 0, where the box is drawn
        // with the line saying that all hosts are up.
        std::optional<std::size_t> listed;
    };
    // A box needs 3 rows besides its lines, and the line for the remainder costs one more. Six
    // hosts in 8 rows: all six would need 9, so four are listed with the remainder, 4+1+3. Nine in
    // 7 gives three, and more room than 10 rows changes nothing because of the cap of six.
    const std::vector<Case> cases{
        {0, 4, 0u},
        {0, 3, std::nullopt},
        {1, 4, 1u},
        {1, 3, std::nullopt},
        {2, 4, std::nullopt},  // both, or one and the "more" line, take five
                               // rows
        {2, 5, 2u},
        {3, 5, 1u},
        {9, 7, 3u},
        {9, 10, 6u},
        {9, 100, 6u},
        {6, 9, 6u},
        {6, 8, 4u},
        {7, 9, 5u},
        {7, 10, 6u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(down_box_listed(c.down, c.room), c.listed) << c.down << " in " << c.room;
        if (c.listed) {
            // Ties the two functions together: the number chosen for a room must produce a height
            // that fits it, otherwise the box would push into the table.
            EXPECT_LE(down_box_height(c.down, *c.listed), c.room);
        }
    }
}

// On a short screen the down box never takes the table below three host rows: it lists fewer
// hosts and says how many more are down, or stays away when not even that fits.
TEST_F(MainScreen, DownBoxOnAShortScreen) {
    struct Case {
        std::uint16_t width, height;
        std::size_t down;
        std::size_t listed;  // lines of the box naming a host
        std::optional<std::string> more;
        bool box;
        std::size_t host_rows;  // in the table
    };
    // The table keeps at least 6 rows, three of them hosts. At 60x15 the statistics and footer
    // leave 13, so the box gets 7 and lists three of nine. At 80x16 there are 10, leaving 4:
    // enough for one down host or the all-up line, but nine would need 5, so the box stays away
    // and the table shows seven hosts.
    const std::vector<Case> cases{
        {80, 24, 9, 6, "… 3 more down", true, 5}, {60, 15, 9, 3, "… 6 more down", true, 3},
        {80, 16, 9, 0, std::nullopt, false, 7},   {80, 16, 1, 1, std::nullopt, true, 3},
        {80, 16, 0, 0, std::nullopt, true, 3},  // "all hosts up"
        {40, 10, 2, 0, std::nullopt, false, 5},   {30, 8, 1, 0, std::nullopt, false, 3},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<HostConfig, HostState>> hosts;
        for (std::size_t i = 0; i < 3; ++i) {
            auto up = host("fine" + std::to_string(i), "lan");
            hosts.push_back({up, state(up, true, 1, {1})});
        }
        for (std::size_t i = 0; i < c.down; ++i) {
            auto h = host("h" + std::to_string(i), "lan", std::nullopt, 3);
            hosts.push_back({h, state(h, false, 0, {0, 0, 0})});
        }
        App app = app_with(std::move(hosts));
        app.show_down_box = true;
        Screen s = render(app, c.width, c.height, ctx);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " +
                     std::to_string(c.down) + " down" + s.dump());
        EXPECT_EQ(s.find("down now").has_value(), c.box);
        // The bullet directly before the name occurs in the box alone. In the table a bullet
        // stands before the status, which is why the table's rows are counted by "● UP" and "●
        // DOWN".
        EXPECT_EQ(rows_with(s, "● h"), c.listed);
        if (c.more) {
            EXPECT_TRUE(s.find(*c.more));
        } else {
            EXPECT_FALSE(s.find("more down"));
        }
        EXPECT_EQ(s.find("all hosts up").has_value(), c.box && c.down == 0);
        // A screen may have room for more rows than there are hosts, so the expected count is
        // limited to the three up hosts plus the down ones.
        EXPECT_EQ(rows_with(s, "● UP") + rows_with(s, "● DOWN"), std::min(c.host_rows, 3 + c.down));
        EXPECT_TRUE(s.find("│Host ")) << "the table stays";
    }
}

// Hosts probed with five echoes each, as the link figures' worked example has them:
//   lossy   10 (5 of 5, jitter 2), 21 (3 of 5, jitter 1.5), down, 14 (5 of 5, jitter 1)
//   clean   3 (jitter 0.2), 5 (jitter 0.4), each 5 of 5
//   gone    down twice
//   fresh   no probe yet
class EchoTable : public MainScreen {
  protected:
    // Derives the plain samples from the probes so that the two lists agree. The cast drops
    // fractions, and 0 stands for a failure, so an up probe passed here needs a latency of at
    // least 1 ms.
    static HostState probed(const HostConfig& config, std::vector<ProbeSample> probes) {
        std::vector<std::uint64_t> samples;
        for (const ProbeSample& p : probes)
            samples.push_back(p.up ? static_cast<std::uint64_t>(p.latency_ms) : 0);
        HostState s = state(config, !probes.empty() && probes.back().up,
                            probes.empty() ? 0 : probes.back().latency_ms, samples);
        s.probes.assign(probes.begin(), probes.end());
        // state() is called with values that also work for an empty list, and this flag then makes
        // a host without probes pending instead of down.
        s.probed = !probes.empty();
        return s;
    }

    static App echo_hosts() {
        const std::optional<double> none;
        auto a = host("lossy"), b = host("clean"), c = host("gone"), d = host("fresh");
        // A probe is given as up, latency, echoes sent, echoes returned and jitter. A probe
        // without a reply has no jitter, which is written as no value and not as zero.
        App app = app_with({
            {a, probed(a, {{true, 10, 5, 5, 2.0},
                           {true, 21, 5, 3, 1.5},
                           {false, 0, 5, 0, none},
                           {true, 14, 5, 5, 1.0}})},
            {b, probed(b, {{true, 3, 5, 5, 0.2}, {true, 5, 5, 5, 0.4}})},
            {c, probed(c, {{false, 0, 5, 0, none}, {false, 0, 5, 0, none}})},
            {d, probed(d, {})},
        });
        app.config.echoes = 5;
        return app;
    }
};

// Every host sends five echoes: a Loss column stands after Latency, in warn where some echoes
// came back and in down where none did; the graph marks a probe that lost some in warn.
TEST_F(EchoTable, LossColumnAndWarnMarks) {
    App app = echo_hosts();
    Screen s = render(app, 120, 40, ctx);
    const Theme& t = app.theme();
    // Loss takes five columns and a gap, so everything to its right stands six further on than in
    // the table without it: Int moves from 60 to 66 and History from 88 to 94.
    expect_cells(s, 10,
                 {{49, 10, "Latency", t.text_dim, true},
                  {60, 5, "Loss", t.text_dim, true},
                  {66, 6, "Int", t.text_dim, true},
                  {73, 9, "Uptime", t.text_dim, true},
                  {83, 10, "Group", t.text_dim, true},
                  {94, 20, "History", t.text_dim, true}});
    // The loss is taken over all echoes, not averaged per probe in a separate step: 20 were sent
    // and 5+3+0+5 came back, so 7 of 20 are missing, which is 35%. The down probe counts with its
    // five.
    expect_cells(s, 11, {{49, 10, "14 ms", t.text}, {60, 5, "35%", t.warn}});
    expect_cells(s, 12, {{49, 10, "5 ms", t.text}, {60, 5, "0%", t.text_dim}});
    expect_cells(s, 13, {{49, 10, "—", t.text}, {60, 5, "100%", t.down}});
    expect_cells(s, 14, {{49, 10, "—", t.text}, {60, 5, "—", t.text_dim}});

    // Newest leftmost: 14, the down probe, 21 with two echoes lost, then 10.
    EXPECT_EQ(s.text(107, 11, 7), "■ _ ■ ■") << s.dump();
    EXPECT_EQ(s.at(107, 11).fg, t.graph);
    EXPECT_EQ(s.at(109, 11).fg, t.down);
    EXPECT_EQ(s.at(111, 11).fg, t.warn) << "the probe that lost some echoes";
    EXPECT_EQ(s.at(113, 11).fg, t.graph);
    EXPECT_NE(t.warn, t.graph);
}

// One echo a probe is the table as it always was, a host that is down included; a probe that
// lost some of several echoes, from an earlier run's log, brings the column back.
TEST_F(EchoTable, LossColumnOnlyWhereALossCanShow) {
    auto a = host("up"), b = host("down");
    App one = app_with({{a, state(a, true, 4, {4, 4})}, {b, state(b, false, 0, {0, 0})}});
    Screen plain = render(one, 120, 40, ctx);
    EXPECT_EQ(plain.text(60, 10, 6), "Int   ") << plain.dump();

    // Just the newer of the two samples has echo details here. Two of its three echoes came back,
    // and the older sample counts as one of one, so one echo of four is lost: 25%.
    one.host_states[0].probes = {ProbeSample{true, 4, 3, 2, std::nullopt}};
    Screen after = render(one, 120, 40, ctx);
    EXPECT_EQ(after.text(60, 10, 5), "Loss ") << after.dump();
    // Over the two samples the graph shows: the older one counts as one echo that came back.
    EXPECT_EQ(after.text(60, 11, 4), "25% ");
}

// `j` turns the latency column to the median and p95 of the probes the graph shows, then to
// their jitter and standard deviation, then back; the column widens for two figures.
TEST_F(EchoTable, LatencyColumnShowsTheFiguresItIsTurnedTo) {
    struct Case {
        LatencyFigures shown;
        std::string heading;
        std::vector<std::string> cells;  // lossy, clean, gone, fresh
    };
    // Failed probes are left out. The replies 10, 14 and 21 have the median 14 and p95 21. Their
    // jitters 2, 1.5 and 1 average 1.5, and the deviation is the root of 62/2, about 5.6, dividing
    // by n-1. For 3 and 5 the root of 2/1 gives 1.4. Figures below ten are shown with one decimal.
    const std::vector<Case> cases{
        {LatencyFigures::MedianP95, "Med · p95", {"14 · 21 ms", "4.0 · 5.0 ms", "—", "—"}},
        {LatencyFigures::JitterDeviation, "Jit · σ", {"1.5 · 5.6 ms", "0.3 · 1.4 ms", "—", "—"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        App app = echo_hosts();
        app.latency_figures = c.shown;
        Screen s = render(app, 120, 40, ctx);
        const Theme& t = app.theme();
        // The latency column grows from 10 to 14 columns, so Loss starts at 64 instead of 60 and
        // History at 98 instead of 94.
        expect_cells(s, 10,
                     {{49, 14, c.heading, t.text_dim, true},
                      {64, 5, "Loss", t.text_dim, true},
                      {98, 16, "History", t.text_dim, true}});
        for (std::uint16_t i = 0; i < 4; ++i)
            expect_cells(s, static_cast<std::uint16_t>(11 + i), {{49, 14, c.cells[i], t.text}});
    }
    // With one echo a probe there are no pairs of replies, but the spread of the probes is
    // there: "—" stands for the missing figure only.
    auto h = host("single");
    // The failed third probe is skipped, which leaves 4, 6 and 5: mean 5 and a deviation of the
    // root of 2/2, shown as 1.0. The median is 5.0 and p95 the largest, 6.0.
    App one = app_with({{h, state(h, true, 4, {4, 6, 0, 5})}});
    one.latency_figures = LatencyFigures::JitterDeviation;
    Screen s = render(one, 120, 40, ctx);
    expect_cells(s, 11, {{49, 14, "— · 1.0 ms", one.theme().text}});
    one.latency_figures = LatencyFigures::MedianP95;
    expect_cells(render(one, 120, 40, ctx), 11, {{49, 14, "5.0 · 6.0 ms", one.theme().text}});
}

// The help names j from the key table, with what it does; the key bar leaves it out, so that
// the bar of a first start stays as it was.
TEST_F(EchoTable, HelpNamesTheLatencyKey) {
    App app = echo_hosts();
    Screen bar = render(app, 200, 40, ctx);
    EXPECT_FALSE(bar.find("[j]")) << bar.dump();
    app.mode = mode::Help{};
    Screen help = render(app, 100, 40, ctx);
    const auto at = help.find("latency column: last, median · p95, jitter · σ");
    ASSERT_TRUE(at) << help.dump();
    // The key is padded to 12 columns before its description, so reading backwards from the
    // description shows which key the line belongs to.
    EXPECT_EQ(help.text(static_cast<std::uint16_t>(at->first - 12), at->second, 12),
              "j           ");
}

TEST(LossText, WholePercentsThatNeverHideALoss) {
    // Plain rounding applies in the middle, with 12.5 going to 13. At the ends it is held back:
    // 0.2 becomes <1% instead of 0%, and 99.6 stays at 99%, so that 0% and 100% stand for exactly
    // none and all lost.
    const std::vector<std::pair<std::optional<double>, std::string>> cases{
        {std::nullopt, "—"}, {0, "0%"},     {0.2, "<1%"},  {0.5, "1%"},   {35, "35%"},
        {12.5, "13%"},       {99.4, "99%"}, {99.6, "99%"}, {100, "100%"},
    };
    for (const auto& [loss, text] : cases)
        EXPECT_EQ(loss_text(loss), text) << text;
}

TEST_F(MainScreen, HistoryGraphMarksProbesThatLostSomeEchoes) {
    const Theme theme = build_themes()[0];
    const std::optional<double> none;
    // Oldest first; the probes reach back three samples only.
    const std::deque<std::uint64_t> history{7, 7, 7, 0, 7};
    // The two lists are matched from their newest ends, so these three probes belong to the last
    // three samples. Matching from the front would put the warning colour on the oldest sample.
    const std::deque<ProbeSample> probes{
        {true, 7, 5, 2, none}, {false, 0, 5, 0, none}, {true, 7, 5, 5, none}};
    Line line = history_graph(history, probes, 10, theme);
    term::Buffer buf(term::Rect{0, 0, 10, 1});
    line.render(buf.area(), buf);
    EXPECT_EQ(buf.row_text(0), " ■ _ ■ ■ ■");
    // Positions count from the newest: 1 is the complete probe, 3 the failed one and 5 the one
    // with two of five echoes. The samples at 7 and 9 have no probe details and are drawn as
    // ordinary successes.
    const std::vector<std::pair<std::uint16_t, Rgb>> colours{
        {1, theme.graph}, {3, theme.down}, {5, theme.warn}, {7, theme.graph}, {9, theme.graph}};
    for (const auto& [x, colour] : colours)
        EXPECT_EQ(buf.cell(x, 0).fg, colour) << "x " << x;
}

}  // namespace
}  // namespace hostlark::testing

namespace hostlark::testing {
namespace {

using namespace hostlark::ui;

// With confirmations asked for, a row shows what its probes confirm and the streak towards a
// change in that state's colour; the header counts by the confirmed state.
TEST(ConfirmedStates, StatusColumnShowsStreaksDegradedAndMarks) {
    UtcZone zone;
    const DrawContext ctx{fixed_now(), false, {}};
    auto a = host("a"), b = host("b"), c = host("c"), d = host("d");
    // Confirmed up, but its newest probe failed: one failure of the three needed. The status must
    // announce the possible change without taking the down colour yet.
    HostState failing = state(a, true, 12, {12, 0});
    failing.alert.failing = 1;
    failing.last_up = false;
    HostState degraded = state(b, true, 400, {400});
    degraded.alert.confirmed = Confirmed::Degraded;
    HostState coming = state(c, false, 5, {5});
    coming.probed = false;
    coming.last_up = true;
    // Clears what state() may have put into the alert part before the single passing probe is
    // noted, so that no confirmed state is left over and the host counts as pending.
    coming.alert = AlertState{};
    coming.alert.passing = 1;
    HostState flapping = state(d, false, 0, {0});
    flapping.alert.flapping = true;
    App app = app_with({{a, failing}, {b, degraded}, {c, coming}, {d, flapping}});
    // The hosts keep the order in which they were added, so index 3 is the flapping one, and both
    // marks appear behind the same name.
    app.config.hosts[3].mute = true;
    app.config.alerts.down_after = 3;
    app.config.alerts.up_after = 2;
    const Theme& t = app.theme();

    Screen s = render(app, 120, 40, ctx);
    auto cell_of = [&](std::string_view text) {
        auto at = s.find(text);
        EXPECT_TRUE(at.has_value()) << text << "\n" << s.dump();
        // The expectation does not stop the test, so a missing text falls back to cell 0,0 and the
        // later checks can still run and report.
        return at.value_or(std::pair<std::uint16_t, std::uint16_t>{0, 0});
    };
    const auto [fx, fy] = cell_of("DOWN? 1/3");
    EXPECT_EQ(s.at(fx, fy).fg, t.up) << "still confirmed up";
    // "DOWN? 1/3" takes 9 columns and its symbol 2 more, so the status column is 11 wide here and
    // the latency starts 12 after the column's start. The text begins two into it, hence the 10.
    EXPECT_EQ(s.text(fx + 10, fy, 5), "—    ") << "no latency for the failed probe";
    const auto [gx, gy] = cell_of("DEGRADED");
    EXPECT_EQ(s.at(gx, gy).fg, t.warn);
    const auto [ux, uy] = cell_of("UP? 1/2");
    EXPECT_EQ(s.at(ux, uy).fg, t.warn);
    EXPECT_EQ(s.text(ux - 2, uy, 2), "○ ") << "pending until confirmed";
    EXPECT_EQ(s.text(ux + 10, uy, 5), "5 ms ") << "the answered probe's latency";
    const auto [mx, my] = cell_of("d flapping muted");
    // In "d flapping muted" the first mark begins two columns after the name's start and the
    // second at 11. They are checked apart because the warning colour belongs to flapping and
    // muted is dim.
    EXPECT_EQ(s.at(mx + 2, my).fg, t.warn);
    EXPECT_EQ(s.at(mx + 11, my).fg, t.text_dim);
    // The degraded host counts as up together with the failing one, the flapping one is down and
    // the fourth is pending. Column 0 is what the helper returns for a missing text, so a position
    // above 0 means it was found.
    EXPECT_TRUE(cell_of("● 2 up   ● 1 down").first > 0);
}

TEST(EventsList, ShowsTheNewestFirstAndSaysWhenThereAreNone) {
    UtcZone zone;
    const DrawContext ctx{fixed_now(), false, {}};
    auto a = host("web");
    App app = app_with({{a, state(a, true, 12, {12})}});
    app.mode = mode::Events{};
    Screen empty = render(app, 120, 40, ctx);
    EXPECT_TRUE(empty.find("Alert events").has_value()) << empty.dump();
    EXPECT_TRUE(empty.find("No alert events yet.").has_value()) << empty.dump();

    // The records are given newest first. The first has a detail text, which must follow the
    // channel on the same row, and the second has an empty one.
    app.alert_events = {
        AlertRecord{"2025-03-07 14:06:00", "web", "DOWN", "UP", "command", "exit 3: no route"},
        AlertRecord{"2025-03-07 14:05:00", "web", "UP", "DOWN", "state", ""},
    };
    Screen s = render(app, 120, 40, ctx);
    const auto newest = s.find("DOWN → UP  command  exit 3: no route");
    const auto older = s.find("UP → DOWN  state");
    ASSERT_TRUE(newest && older) << s.dump();
    EXPECT_LT(newest->second, older->second);
    // Seven columns past the start of "DOWN → UP" is the new state, and its colour is that of the
    // state the host changed to.
    EXPECT_EQ(s.at(newest->first + 7, newest->second).fg, app.theme().up);
}

}  // namespace
}  // namespace hostlark::testing
