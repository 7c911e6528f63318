#include "term/diff.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "term/screen_model.h"

namespace hostlark::term {
namespace {

constexpr Rgb RED{200, 30, 30};
constexpr Rgb GREEN{20, 180, 60};
constexpr Rgb BLUE{10, 20, 90};
constexpr Rgb WHITE{250, 250, 250};

constexpr Rect SCREEN{0, 0, 24, 5};

Buffer sample(Rect area = SCREEN) {
    Buffer b(area);
    b.set_style(Rect{area.x, area.y, area.width, 1}, bg(BLUE));
    b.set_string(1, 0, "hostlark", fg_bold(WHITE));
    b.set_string(0, 1, "web-01 \xE4\xB8\xAD\xE6\x96\x87 ok", fg(GREEN));
    // e + combining acute, then woman + ZWJ + laptop.
    b.set_string(0, 2, "e\xCC\x81 \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB x", {});
    return b;
}

Buffer edited(Buffer b, const std::function<void(Buffer&)>& edit) {
    edit(b);
    return b;
}

// What the terminal showed before an unknown or resized screen is redrawn.
ScreenModel garbage_screen(Rect area) {
    ScreenModel model(area);
    for (std::uint16_t y = area.y; y < area.bottom(); ++y)
        for (std::uint16_t x = area.x; x < area.right(); ++x)
            model.screen.cell(x, y) = Cell{"X", RED, GREEN, true};
    return model;
}

// Replays the diff into `model` and checks that the screen then equals `next`, that the
// frame was one synchronized update and that it left the default pen behind.
// `visible` is what the screen should show when it differs from `next`'s raw cells.
void expect_replay(ScreenModel& model, const Buffer& previous, const Buffer& next, bool full,
                   const std::string& name, const Buffer* visible = nullptr) {
    std::string bytes = diff_frames(previous, next, full);
    model.apply(bytes);
    EXPECT_TRUE(model.errors.empty()) << name << ": " << model.errors.front();
    EXPECT_EQ(model.mismatch(visible ? *visible : next), "") << name;
    if (!bytes.empty()) {
        EXPECT_TRUE(bytes.starts_with("\x1b[?2026h")) << name;
        EXPECT_EQ(model.synchronized, false) << name;
        EXPECT_TRUE(model.pen_is_default()) << name;
    }
}

struct DiffCase {
    std::string name;
    Buffer previous;
    Buffer next;
    bool full;
    int cells_written;  // -1: not checked (full redraws)
    int erases = 0;     // erase-character and erase-to-end sequences; -1: not checked
};

// A row as a table shows it: text in a few colours over a background, blanks between.
void table_row(Buffer& b, std::uint16_t y, Rgb background, Rgb text) {
    b.set_style(Rect{0, y, SCREEN.width, 1}, Style{text, background, false});
    b.set_string(1, y, "web-01", fg_bold(WHITE));
    b.set_string(12, y, "\xE2\x97\x8F UP", fg(GREEN));
    b.set_string(19, y, "5ms", {});
}

std::vector<DiffCase> diff_cases() {
    const Buffer base = sample();
    Buffer narrow(SCREEN);
    narrow.set_string(0, 3, "abcd", {});
    Buffer wide(SCREEN);
    wide.set_string(0, 3,
                    "a\xE4\xB8\xAD"
                    "d",
                    {});
    Buffer rows(SCREEN);
    for (std::uint16_t y = 0; y < 3; ++y)
        table_row(rows, y, y == 1 ? BLUE : Rgb{}, WHITE);
    Buffer wide_row = base;
    wide_row.set_string(10, 1, "\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD x", fg(GREEN));
    Buffer blue_screen(SCREEN);
    blue_screen.set_style(SCREEN, bg(BLUE));
    blue_screen.set_string(2, 2, "ok", fg(WHITE));
    return {
        {"first frame", Buffer{}, base, true, -1, -1},
        {"one changed cell", base,
         edited(base, [](Buffer& b) { b.set_string(4, 1, "9", fg(GREEN)); }), false, 1},
        {"colour only", base,
         edited(base,
                [](Buffer& b) {
                    b.set_style(Rect{1, 0, 4, 1}, fg(RED));
                }),
         false, 4},
        {"bold switched off", base,
         edited(base,
                [](Buffer& b) {
                    b.set_style(Rect{1, 0, 8, 1}, Style{{}, {}, false});
                }),
         false, 8},
        {"background back to default to the end of the row", base,
         edited(base,
                [](Buffer& b) {
                    b.reset_area(Rect{10, 0, 14, 1});
                }),
         false, 0, 1},
        {"a long blank run in a new background", base,
         edited(base,
                [](Buffer& b) {
                    b.set_style(Rect{2, 3, 12, 1}, bg(RED));
                    b.set_string(20, 3, "z", {});
                }),
         false, 1, 1},
        {"a short blank run is written as spaces", base,
         edited(base,
                [](Buffer& b) {
                    b.set_style(Rect{2, 3, 2, 1}, bg(RED));
                }),
         false, 2, 0},
        {"only the foreground of blanks changes", base,
         edited(base,
                [](Buffer& b) {
                    b.set_style(Rect{0, 4, 24, 1}, fg(RED));
                }),
         false, 0, 0},
        {"the highlight moves down a row", rows,
         edited(rows,
                [](Buffer& b) {
                    table_row(b, 1, Rgb{}, WHITE);
                    table_row(b, 2, BLUE, WHITE);
                }),
         false, -1, 2},
        {"wide characters erased into a background", wide_row,
         edited(wide_row,
                [](Buffer& b) {
                    b.reset_area(Rect{9, 1, 15, 1});
                    b.set_style(Rect{9, 1, 15, 1}, bg(RED));
                }),
         false, 0, 1},
        {"a blank run ends on the left half of a wide character", wide_row,
         edited(wide_row,
                [](Buffer& b) {
                    b.reset_area(Rect{0, 1, 11, 1});
                    b.set_style(Rect{0, 1, 11, 1}, bg(RED));
                    b.set_string(20, 1, "q", {});
                }),
         false, -1, -1},
        {"a blank run starts on the right half of a wide character", wide_row,
         edited(wide_row,
                [](Buffer& b) {
                    b.reset_area(Rect{13, 1, 11, 1});
                    b.set_style(Rect{13, 1, 11, 1}, bg(RED));
                }),
         false, -1, -1},
        {"the last column, then the next row", base,
         edited(base,
                [](Buffer& b) {
                    b.set_string(22, 1, "ab", fg(RED));
                    b.set_string(0, 2, "c", fg(RED));
                    b.set_string(23, 2, "d", fg(RED));
                    b.set_string(23, 3, "e", fg(RED));
                }),
         false, 5, 0},
        {"a wide character in the last two columns", base,
         edited(base,
                [](Buffer& b) {
                    b.set_string(22, 3, "\xE4\xB8\xAD", fg(RED));
                    b.set_string(22, 4, "\xE4\xB8\xAD", fg(RED));
                }),
         false, 2, 0},
        {"a full redraw clears in the common background", Buffer{}, blue_screen, true, 2, 0},
        {"wide over two narrow", narrow, wide, false, 1},
        {"narrow back over a wide", wide, narrow, false, 2},
        {"narrow over the right half of a wide", wide,
         edited(wide, [](Buffer& b) { b.set_string(2, 3, "z", {}); }), false, 2},
        {"wide characters shift right", base,
         edited(base,
                [](Buffer& b) { b.set_string(7, 1, " \xE4\xB8\xAD\xE6\x96\x87", fg(GREEN)); }),
         false, 3},
        {"wide character keeps its text, changes colour", base,
         edited(base,
                [](Buffer& b) {
                    b.set_style(Rect{7, 1, 2, 1}, fg(RED));
                }),
         false, 1},
        {"combining mark added", narrow,
         edited(narrow, [](Buffer& b) { b.set_string(1, 3, "b\xCC\x81", {}); }), false, 1},
        {"cleared to blank", base, Buffer(SCREEN), false, -1, -1},
        {"full flag at the same size", base, base, true, -1, -1},
        {"shrink", base, sample(Rect{0, 0, 12, 3}), false, -1, -1},
        {"grow", sample(Rect{0, 0, 12, 3}), base, false, -1, -1},
    };
}

TEST(DiffFrames, ReplayGivesTheNextFrame) {
    for (const auto& c : diff_cases()) {
        bool redraw = c.full || c.previous.area() != c.next.area();
        ScreenModel model = redraw ? garbage_screen(c.next.area()) : ScreenModel(c.previous.area());
        if (!redraw) model.screen = c.previous;
        expect_replay(model, c.previous, c.next, c.full, c.name);
        if (c.cells_written >= 0) {
            EXPECT_EQ(model.cells_written, c.cells_written) << c.name;
        }
        if (c.erases >= 0) {
            EXPECT_EQ(model.erases, c.erases) << c.name;
        }
        EXPECT_EQ(model.clears, redraw ? 1 : 0) << c.name;
    }
}

TEST(DiffFrames, AMovedHighlightErasesEachRowAndWritesItsTextOnly) {
    Buffer before(SCREEN);
    for (std::uint16_t y = 0; y < 3; ++y)
        table_row(before, y, y == 1 ? BLUE : Rgb{}, WHITE);
    Buffer after = before;
    table_row(after, 1, Rgb{}, WHITE);
    table_row(after, 2, BLUE, WHITE);
    ScreenModel model(SCREEN);
    model.screen = before;
    expect_replay(model, before, after, false, "highlight");
    EXPECT_EQ(model.erases, 2);
    // Each row holds 12 cells of text in its 24; besides those, only gaps too short to be
    // worth a move are written.
    EXPECT_GE(model.cells_written, 24);
    EXPECT_LE(model.cells_written, 32);
    // Per row at most a background and three colours (white bold, green, the default), and
    // the closing reset.
    EXPECT_LE(model.sgr_count, 9);
}

TEST(DiffFrames, AHighlightMovingOnSetsOneBackgroundAFrame) {
    // The pen a frame ends with is the background of the row written last; the next frame
    // starts with the row that has it, in either direction.
    const auto count = [](const std::string& bytes, std::string_view what) {
        std::size_t n = 0;
        for (auto at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1))
            ++n;
        return n;
    };
    auto frame = [](std::uint16_t selected) {
        Buffer b(SCREEN);
        for (std::uint16_t y = 0; y < SCREEN.height; ++y)
            table_row(b, y, y == selected ? BLUE : Rgb{}, WHITE);
        return b;
    };
    const std::vector<std::uint16_t> path{0, 1, 2, 3, 4, 3, 2, 1, 0};
    WriterState state;
    ScreenModel model = garbage_screen(SCREEN);
    Buffer previous = frame(path.front());
    model.apply(diff_frames(Buffer(), previous, true, state));
    for (std::size_t k = 1; k < path.size(); ++k) {
        Buffer next = frame(path[k]);
        const std::string bytes = diff_frames(previous, next, false, state);
        const int erases_before = model.erases;
        model.apply(bytes);
        const std::string where = "move to row " + std::to_string(path[k]);
        ASSERT_EQ(model.mismatch(next), "") << where;
        EXPECT_EQ(count(bytes, "48;2;"), 1u) << where;
        EXPECT_EQ(model.erases - erases_before, 2) << where << ": each row erased once";
        previous = next;
    }
}

TEST(DiffFrames, UnchangedFrameWritesNothing) {
    EXPECT_EQ(diff_frames(sample(), sample(), false), "");
    EXPECT_EQ(diff_frames(Buffer(SCREEN), Buffer(SCREEN), false), "");
}

TEST(DiffFrames, ARunCostsOneMoveAndOneColourChange) {
    Buffer next(SCREEN);
    next.set_string(3, 2, "hello", fg(RED));
    ScreenModel model(SCREEN);
    expect_replay(model, Buffer(SCREEN), next, false, "run");
    EXPECT_EQ(model.cells_written, 5);
    EXPECT_EQ(model.moves, 1);
    EXPECT_EQ(model.sgr_count, 2);  // red on, then the closing reset

    // Two runs in one row: one move each, and the shared colour is not repeated.
    next.set_string(12, 2, "world", fg(RED));
    ScreenModel second(SCREEN);
    expect_replay(second, Buffer(SCREEN), next, false, "two runs");
    EXPECT_EQ(second.moves, 2);
    EXPECT_EQ(second.sgr_count, 2);
}

// Cells written directly, bypassing set_string's cleaning: whatever they hold, the terminal's
// cursor must stay where the writer believes it is, so they are shown as spaces.
TEST(DiffFrames, CellsThatWouldMoveTheCursorAreSpaces) {
    struct Case {
        const char* name;
        std::uint16_t x;
        std::string symbol;
        std::string right;  // the symbol of the cell to its right
    };
    const std::vector<Case> cases = {
        {"escape", 3, "\x1b", "a"},
        {"newline", 3, "\n", "a"},
        {"invalid utf8", 3, "\xC3", "a"},
        {"c1 control", 3, "\xC2\x9B", "a"},
        {"lone combining mark", 3, "\xCC\x81", "a"},
        {"wide without its right half", 3, "\xE4\xB8\xAD", "a"},
        {"wide in the last column", 23, "\xE4\xB8\xAD", ""},
        {"continuation without a wide", 3, "", "a"},
        {"two wide characters in one cell", 3, "\xE4\xB8\xAD\xE4\xB8\xAD", ""},
        {"two emoji without a joiner in one cell", 3, "\xF0\x9F\x91\xA9\xF0\x9F\x92\xBB", ""},
    };
    for (const auto& c : cases) {
        Buffer next(SCREEN);
        next.set_string(0, 1, "0123456789", fg(RED));
        next.cell(c.x, 1).symbol = c.symbol;
        if (c.x + 1 < SCREEN.width) next.cell(c.x + 1, 1).symbol = c.right;
        Buffer shown = next;
        shown.cell(c.x, 1).symbol = " ";
        if (c.right.empty() && c.x + 1 < SCREEN.width) shown.cell(c.x + 1, 1).symbol = " ";
        ScreenModel model(SCREEN);
        expect_replay(model, Buffer(SCREEN), next, false, c.name, &shown);
    }
}

// Cells written by separate calls can hold the ends of clusters that a terminal which joins
// clusters would join across them: a lone regional indicator before another, a pictograph and
// ZWJ before a pictograph, a prepended mark before a letter, a letter before a skin tone or a
// spacing mark that has columns of its own.
// Each is still drawn in its own cell.
TEST(DiffFrames, CellsWhoseSymbolsWouldJoinStayApart) {
    const std::string RI_D = "\xF0\x9F\x87\xA9", RI_E = "\xF0\x9F\x87\xAA";
    const std::string WOMAN_ZWJ = "\xF0\x9F\x91\xA9\xE2\x80\x8D", LAPTOP = "\xF0\x9F\x92\xBB";
    const std::string NUMBER_SIGN = "\xD8\x80";   // Arabic, prepended to what follows
    const std::string TONE = "\xF0\x9F\x8F\xBD";  // an emoji modifier, two columns alone
    const std::string SARA_AM = "\xE0\xB8\xB3";   // Thai, a spacing mark of one column
    struct Piece {
        std::uint16_t x;
        std::string text;
    };
    const std::vector<std::vector<Piece>> rows = {
        {{0, RI_D}, {1, RI_E}, {2, RI_D}, {3, RI_E + RI_D}, {5, RI_E}},
        {{0, WOMAN_ZWJ}, {2, LAPTOP}, {4, "a"}},
        {{0, "x" + NUMBER_SIGN}, {1, "y"}, {2, NUMBER_SIGN + "z"}},
        {{0, "k"}, {1, TONE}, {3, SARA_AM}, {4, "k"}},
    };
    for (const bool same_colour : {true, false}) {
        Buffer next(SCREEN);
        for (std::size_t y = 0; y < rows.size(); ++y)
            for (std::size_t k = 0; k < rows[y].size(); ++k)
                next.set_string(rows[y][k].x, static_cast<std::uint16_t>(y), rows[y][k].text,
                                fg(same_colour || k % 2 == 0 ? RED : GREEN));
        ASSERT_EQ(next.cell(1, 0).symbol, RI_E);  // each piece did get cells of its own
        ScreenModel model(SCREEN);
        expect_replay(model, Buffer(SCREEN), next, false,
                      same_colour ? "one colour" : "alternating colours");
    }
}

// Random edits of the kinds screens make: text with wide and combining characters (often
// against the right edge), colour changes, and blank runs in a background, which the writer
// erases or writes as spaces.
struct RandomEdits {
    std::mt19937 rng;
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    void apply(Buffer& b, int edits) {
        // With the pieces of clusters that join across cells: a regional indicator, a pictograph
        // with ZWJ, a prepended mark.
        static const char* symbols[] = {"a",
                                        "Z",
                                        " ",
                                        "\xE4\xB8\xAD",
                                        "\xF0\x9F\x98\x80",
                                        "e\xCC\x81",
                                        "-",
                                        "\xF0\x9F\x87\xA9",
                                        "\xF0\x9F\x91\xA9\xE2\x80\x8D",
                                        "\xD8\x80"};
        const std::optional<Rgb> colours[] = {std::nullopt, RED, GREEN, BLUE};
        for (int edit = pick(edits); edit >= 0; --edit) {
            // Every third edit starts near the right edge.
            auto x = static_cast<std::uint16_t>(pick(3) == 0 ? SCREEN.width - 1 - pick(3)
                                                             : pick(SCREEN.width));
            auto y = static_cast<std::uint16_t>(pick(SCREEN.height));
            auto span = static_cast<std::uint16_t>(pick(SCREEN.width));
            Style style{colours[pick(4)], colours[pick(4)], pick(2) == 1};
            switch (pick(6)) {
                case 0:
                    b.set_style(Rect{x, y, static_cast<std::uint16_t>(pick(5)), 1}, style);
                    break;
                case 1:
                    b.reset_area(Rect{x, y, span, 1});
                    b.set_style(Rect{x, y, span, 1}, Style{{}, colours[pick(4)], {}});
                    break;
                case 2:
                    b.set_string(x, y, std::string(span, ' '), style);
                    break;
                default: {
                    std::string text;
                    for (int n = pick(4); n >= 0; --n)
                        text += symbols[pick(10)];
                    b.set_string(x, y, text, style);
                }
            }
        }
    }
};

TEST(DiffFrames, RandomEditsReplayFrameAfterFrame) {
    for (unsigned seed = 7; seed < 27; ++seed) {
        RandomEdits edits{std::mt19937(seed)};
        Buffer previous;
        ScreenModel model = garbage_screen(SCREEN);
        for (int frame = 0; frame < 60; ++frame) {
            Buffer current = frame == 0 ? Buffer(SCREEN) : previous;
            edits.apply(current, 6);
            expect_replay(model, previous, current, frame == 0,
                          "seed " + std::to_string(seed) + " frame " + std::to_string(frame));
            if (::testing::Test::HasFailure()) return;
            previous = current;
        }
    }
}

TEST(DiffFrames, CarriedStateReplaysFrameAfterFrame) {
    // The same kind of random edits, written by one writer that remembers the pen and the
    // cursor between frames, replayed into one screen.
    for (unsigned seed = 11; seed < 31; ++seed) {
        RandomEdits edits{std::mt19937(seed)};
        WriterState state;
        Buffer previous(SCREEN);
        ScreenModel model = garbage_screen(SCREEN);
        for (int frame = 0; frame < 80; ++frame) {
            Buffer current = previous;
            edits.apply(current, 4);
            model.apply(diff_frames(previous, current, frame == 0, state));
            const std::string where =
                "seed " + std::to_string(seed) + " frame " + std::to_string(frame);
            ASSERT_TRUE(model.errors.empty()) << where << ": " << model.errors.front();
            ASSERT_EQ(model.mismatch(current), "") << where;
            previous = current;
        }
    }
}

TEST(DiffFrames, AClockTickIsAMoveAndADigit) {
    Buffer previous(SCREEN);
    previous.set_style(previous.area(), bg(BLUE));
    previous.set_string(10, 1, "12:00:01", fg(WHITE));
    Buffer second = previous;
    second.set_string(10, 1, "12:00:02", fg(WHITE));
    Buffer third = second;
    third.set_string(10, 1, "12:00:03", fg(WHITE));

    WriterState state;
    ScreenModel model = garbage_screen(SCREEN);
    model.apply(diff_frames(Buffer(), previous, true, state));
    model.apply(diff_frames(previous, second, false, state));
    std::string tick = diff_frames(second, third, false, state);
    model.apply(tick);
    EXPECT_EQ(model.mismatch(third), "");
    // The pen was left on the clock's colours and the cursor just after the digit: one step
    // back and the digit, no colours, no marks.
    EXPECT_EQ(tick, "\x1b[D3");
    EXPECT_EQ(diff_frames(third, third, false, state), "");
}

}  // namespace
}  // namespace hostlark::term
