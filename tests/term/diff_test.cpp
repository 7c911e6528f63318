#include "term/diff.h"

#include <gtest/gtest.h>

#include <random>

#include "term/frame_cases.h"
#include "term/screen_model.h"

namespace hostlark::term {
namespace {

constexpr std::string_view SYNC_OPEN = "\x1b[?2026h", SYNC_CLOSE = "\x1b[?2026l";

// The frame a writer that knows nothing of the terminal's pen and cursor writes, as for the
// first frame the program draws.
std::string diff_from_unknown(const Buffer& previous, const Buffer& next, bool full) {
    WriterState state;
    return diff_frames(previous, next, full, state);
}

// Replays the diff into `model` and checks that the screen then equals `next` and that a
// frame opened as a synchronized update also closes it. The writer is in `carried` when given
// (it must then describe `model`), else it knows nothing and the model has the default pen.
// `visible` is what the screen should show when it differs from `next`'s raw cells.
void expect_replay(ScreenModel& model, const Buffer& previous, const Buffer& next, bool full,
                   const std::string& name, const Buffer* visible = nullptr,
                   WriterState* carried = nullptr) {
    const std::string bytes = carried ? diff_frames(previous, next, full, *carried)
                                      : diff_from_unknown(previous, next, full);
    model.apply(bytes);
    EXPECT_TRUE(model.errors.empty()) << name << ": " << model.errors.front();
    EXPECT_EQ(model.mismatch(visible ? *visible : next), "") << name;
    EXPECT_EQ(bytes.starts_with(SYNC_OPEN), bytes.ends_with(SYNC_CLOSE)) << name;
    EXPECT_NE(model.synchronized, true) << name;
    if (carried) {
        EXPECT_EQ(model.state_mismatch(*carried), "") << name;
    }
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
    // Per row at most a background and three colours (white bold, green, the default).
    EXPECT_LE(model.sgr_count, 8);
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
    EXPECT_EQ(diff_from_unknown(sample(), sample(), false), "");
    EXPECT_EQ(diff_from_unknown(Buffer(SCREEN), Buffer(SCREEN), false), "");
}

TEST(DiffFrames, ARunCostsOneMoveAndOneColourChange) {
    Buffer next(SCREEN);
    next.set_string(3, 2, "hello", fg(RED));
    ScreenModel model(SCREEN);
    expect_replay(model, Buffer(SCREEN), next, false, "run");
    EXPECT_EQ(model.cells_written, 5);
    EXPECT_EQ(model.moves, 1);
    EXPECT_EQ(model.sgr_count, 1);  // red on, left on for the next frame

    // Two runs in one row: one move each, and the shared colour is not repeated.
    next.set_string(12, 2, "world", fg(RED));
    ScreenModel second(SCREEN);
    expect_replay(second, Buffer(SCREEN), next, false, "two runs");
    EXPECT_EQ(second.moves, 2);
    EXPECT_EQ(second.sgr_count, 1);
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

TEST(DiffFrames, RandomEditsReplayFrameAfterFrame) {
    for (unsigned seed = 7; seed < 27; ++seed) {
        RandomEdits edits{std::mt19937(seed)};
        Buffer previous;
        ScreenModel model = garbage_screen(SCREEN);
        WriterState state;
        for (int frame = 0; frame < 60; ++frame) {
            Buffer current = frame == 0 ? Buffer(SCREEN) : previous;
            edits.apply(current, 6);
            expect_replay(model, previous, current, frame == 0,
                          "seed " + std::to_string(seed) + " frame " + std::to_string(frame),
                          nullptr, &state);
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
            ASSERT_EQ(model.state_mismatch(state), "") << where;
            previous = current;
        }
    }
}

TEST(DiffFrames, OnlyFramesLargeEnoughToBeSeenDrawingAreSynchronized) {
    const Rect area{0, 0, 160, 12};
    Buffer striped(area);
    for (std::uint16_t y = 0; y < area.height; ++y)
        for (std::uint16_t x = 0; x < area.width; x += 4)
            striped.set_string(x, y, "ab",
                               Style{Rgb{static_cast<std::uint8_t>(x), 90, 200},
                                     Rgb{10, static_cast<std::uint8_t>(y), 30},
                                     {}});
    WriterState state;
    ScreenModel model = garbage_screen(area);
    const std::string whole = diff_frames(Buffer(), striped, true, state);
    EXPECT_TRUE(whole.starts_with(SYNC_OPEN));
    EXPECT_TRUE(whole.ends_with(SYNC_CLOSE));
    model.apply(whole);
    EXPECT_EQ(model.mismatch(striped), "");
    EXPECT_EQ(model.synchronized, false);

    Buffer one_cell = striped;
    one_cell.set_string(6, 3, "z", {});
    const std::string small = diff_frames(striped, one_cell, false, state);
    model.apply(small);
    EXPECT_EQ(model.mismatch(one_cell), "");
    EXPECT_EQ(small.find(SYNC_OPEN), std::string::npos) << "a one-cell frame is one write";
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
