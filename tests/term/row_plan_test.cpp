#include "term/row_plan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "term/frame_cases.h"
#include "term/screen_model.h"

namespace hostlark::term {
namespace {

struct FramePair {
    std::string name;
    Buffer previous, next;
};

// Pairs of frames of one size: the diff cases, and runs of random edits.
std::vector<FramePair> frame_pairs() {
    std::vector<FramePair> pairs;
    for (auto& c : diff_cases())
        if (c.previous.area() == c.next.area()) pairs.push_back({c.name, c.previous, c.next});
    for (unsigned seed = 3; seed < 11; ++seed) {
        RandomEdits edits{std::mt19937(seed)};
        Buffer previous(SCREEN);
        for (int k = 0; k < 25; ++k) {
            Buffer next = previous;
            edits.apply(next, 6);
            pairs.push_back(
                {"seed " + std::to_string(seed) + " edit " + std::to_string(k), previous, next});
            previous = next;
        }
    }
    return pairs;
}

// Draws `next` over a terminal `model` that shows `base` and that `state` describes, row by
// row as the frame writer does, and on the way tries every plan on every changed row, from
// the state the writer is in there. Counted and appended, a plan must take the same bytes
// and leave the same state; appended, its bytes must show the row and leave the terminal in
// that state. Plans that lose on these frames are held to it too: other frames make them win.
void check_every_plan(const std::string& name, const Buffer& base, const Buffer& next,
                      ScreenModel model, WriterState state) {
    RowWriter rows(next, base);
    const Rect area = next.area();
    for (std::uint16_t y = area.y; y < area.bottom(); ++y) {
        if (!rows.find_changes(y)) continue;
        Buffer expected = model.screen;
        for (std::uint16_t x = area.x; x < area.right(); ++x)
            expected.cell(x, y) = next.cell(x, y);
        for (const RowPlan plan : ROW_PLANS) {
            const std::string where = name + ", row " + std::to_string(y) + ", plan " +
                                      std::to_string(static_cast<int>(plan));
            CountingEncoder counted(CountingSink(), state, area.right());
            std::string bytes;
            AppendingEncoder appended(AppendingSink(bytes), state, area.right());
            const bool fits = rows.write(appended, plan);
            ASSERT_EQ(rows.write(counted, plan), fits) << where;
            EXPECT_EQ(counted.size(), bytes.size()) << where;
            EXPECT_TRUE(counted.state() == appended.state()) << where;
            if (!fits) {
                EXPECT_EQ(bytes, "") << where;
                continue;
            }
            ScreenModel tried = model;
            tried.apply(bytes);
            ASSERT_TRUE(tried.errors.empty()) << where << ": " << tried.errors.front();
            ASSERT_EQ(tried.mismatch(expected), "") << where;
            ASSERT_EQ(tried.state_mismatch(appended.state()), "") << where;
        }
        std::string cheapest;
        rows.write_cheapest(cheapest, state);
        model.apply(cheapest);
    }
    EXPECT_EQ(model.mismatch(next), "") << name;
}

TEST(RowPlans, EveryPlanCountsWhatItWritesAndShowsTheRow) {
    for (const FramePair& pair : frame_pairs()) {
        const Rect area = pair.next.area();
        // Over the previous frame, by a writer that knows nothing of the terminal yet.
        ScreenModel over_previous(area);
        over_previous.screen = pair.previous;
        check_every_plan(pair.name, pair.previous, pair.next, over_previous, WriterState{});
        if (::testing::Test::HasFatalFailure()) return;

        // Over a screen just cleared, as a full redraw starts.
        const std::optional<Rgb> fill = pair.next.cell(area.x, area.y).bg;
        Buffer cleared(area);
        if (fill) cleared.set_style(area, Style{std::nullopt, fill, std::nullopt});
        std::string clear;
        AppendingEncoder clearing(AppendingSink(clear), WriterState{}, area.right());
        clearing.clear_screen(fill);
        ScreenModel after_clear = garbage_screen(area);
        after_clear.apply(clear);
        ASSERT_EQ(after_clear.mismatch(cleared), "") << pair.name;
        ASSERT_EQ(after_clear.state_mismatch(clearing.state()), "") << pair.name;
        check_every_plan(pair.name + " (redrawn)", cleared, pair.next, after_clear,
                         clearing.state());
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace hostlark::term
