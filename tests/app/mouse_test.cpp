/*
 * Drives the mouse handler through what is really drawn: a text is looked up in the rendered
 * frame, an event is sent to its cell, and the app state is checked. Drawing also yields the
 * hotspots that the next event is resolved against, so frame, hotspots and app must stay in step.
 * Every event redraws for that reason, and a test that changes the app directly has to redraw
 * before it searches or clicks. Time is a plain value that moves only when a click advances it.
 */
#include "app/mouse.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string_view>

#include "model/view.h"
#include "storage/config.h"
#include "support/test_support.h"
#include "ui/draw.h"
#include "ui/theme.h"

namespace hostlark {
namespace {

using std::chrono::milliseconds;
using term::MouseAction;
using term::MouseButton;
using term::MouseEvent;
using testing::TempDir;

// Clicks at the places a real frame put its text: each test draws, clicks where a text is,
// and looks at what the click did.
struct MouseTest : ::testing::Test {
    TempDir dir;
    ProbeSchedule schedule = make_schedule({}, MonotonicClock::now());
    std::pair<UiSender, UiReceiver> channel = platform::Channel<UiMessage>::make();
    // Built from the three members above, so it has to stay declared after them. The callbacks
    // touch nothing outside the test: one returns no path, one a path inside the temporary
    // directory, and the last ignores its arguments.
    KeyContext ctx{*schedule,
                   data_paths_in(dir.path()),
                   channel.first,
                   [] { return std::optional<std::filesystem::path>{}; },
                   [this] { return std::optional(dir.path() / "home"); },
                   [](UiSender, std::string) {}};
    App app;
    term::Buffer frame{term::Rect{0, 0, 100, 40}};
    std::vector<Hotspot> hotspots;
    // Carried from one event to the next, so that a press can be judged against the one before it.
    ClickMemory memory;
    std::chrono::system_clock::time_point now{std::chrono::hours(1000)};

    void SetUp() override {
        app.themes = build_themes();
        for (int i = 0; i < 30; ++i) {
            // The states are filled in the same order as the hosts, so one index serves both.
            // Hosts 0 to 14 are in "lan", 15 to 29 in "wan".
            app.config.hosts.push_back(
                HostConfig{"host" + std::to_string(i), 2, i < 15 ? "lan" : "wan", std::nullopt});
            app.host_states.push_back(new_host_state(app.config.hosts.back()));
        }
        draw();
    }
    void draw() {
        frame.reset();
        DrawContext dc;
        dc.now = now;
        hotspots = draw_screen(frame, app, dc).hotspots;
    }
    // Returns column and row of the first match from the top. Searches for a host end in a space,
    // since "host2" alone would also match "host20".
    std::optional<std::pair<std::uint16_t, std::uint16_t>> find(std::string_view text) const {
        for (std::uint16_t y = 0; y < frame.area().height; ++y) {
            const std::string row = frame.row_text(y);
            if (const auto x = row.find(text); x != std::string::npos) {
                // Columns, not bytes: count the characters before it.
                std::uint16_t column = 0;
                // UTF-8 continuation bytes have the top bits 10 and are skipped. After a
                // three-byte border character and a space the text starts at byte 4, but the count
                // gives column 2.
                for (std::size_t i = 0; i < x; ++i)
                    if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++column;
                return std::pair{column, y};
            }
        }
        return std::nullopt;
    }
    // Leaves the time alone, so successive calls happen at the same instant.
    bool mouse(MouseButton button, std::uint16_t x, std::uint16_t y,
               MouseAction action = MouseAction::Press) {
        const bool quit =
            handle_mouse(app, MouseEvent{button, action, x, y, {}}, hotspots, memory, now, ctx);
        draw();
        return quit;
    }
    // The time given is the gap since the previous click, added before the press.
    bool click(std::string_view text, milliseconds after = milliseconds(1000)) {
        now += after;
        const auto at = find(text);
        EXPECT_TRUE(at) << "no " << text << " on screen";
        // ASSERT_TRUE cannot be used in a function that returns a value, so the failed search has
        // to leave here before the position is read.
        if (!at) return false;
        const bool quit = mouse(MouseButton::Left, at->first, at->second);
        (void)mouse(MouseButton::Left, at->first, at->second, MouseAction::Release);
        return quit;
    }
};

TEST_F(MouseTest, AClickSelectsARowAndADoubleClickOpensItsHistory) {
    click("host7 ");
    EXPECT_EQ(app.selected, 7u);
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode));
    // Too slow for a double click: only selects again.
    click("host7 ", DOUBLE_CLICK_TIME + milliseconds(1));
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode));
    // The slow click before this one still counts as the first half of a new pair, so 200 ms after
    // it is enough.
    click("host7 ", milliseconds(200));
    ASSERT_TRUE(std::holds_alternative<mode::History>(app.mode));
    EXPECT_EQ(std::get<mode::History>(app.mode).host_index, 7u);

    // Two quick presses on different rows are two clicks.
    app.mode = mode::Normal{};
    draw();
    click("host3 ");
    // Even quicker than the pair that opened the history, so only the change of row keeps this
    // from being a double click.
    click("host4 ", milliseconds(100));
    EXPECT_EQ(app.selected, 4u);
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode));
}

TEST_F(MouseTest, TheWheelScrollsTheTableAndOtherButtonsDoNothing) {
    const auto at = find("host0 ");
    ASSERT_TRUE(at);
    mouse(MouseButton::WheelDown, at->first, at->second);
    mouse(MouseButton::WheelDown, at->first, at->second);
    EXPECT_EQ(app.selected, 2 * static_cast<std::size_t>(WHEEL_ROWS));
    mouse(MouseButton::WheelUp, at->first, at->second);
    EXPECT_EQ(app.selected, static_cast<std::size_t>(WHEEL_ROWS));
    // Starting from WHEEL_ROWS, twenty more steps would reach 21 * WHEEL_ROWS, beyond the last
    // index for any step of two or more.
    for (int i = 0; i < 20; ++i)
        mouse(MouseButton::WheelDown, 0, 0);
    EXPECT_EQ(app.selected, 29u) << "stops at the last host";
    EXPECT_NE(find("host29 "), std::nullopt) << "the table scrolled to show it";

    const std::size_t before = app.selected;
    mouse(MouseButton::Right, at->first, at->second);
    mouse(MouseButton::Middle, at->first, at->second);
    mouse(MouseButton::Left, 0, 0, MouseAction::Drag);
    EXPECT_EQ(app.selected, before);
}

TEST_F(MouseTest, AHintActsAsItsKey) {
    click("[s] sort");
    ASSERT_TRUE(std::holds_alternative<mode::SortPicker>(app.mode));
    // An entry is picked by a click and applied by a second.
    click("5 latency");
    // The cursor counts from zero, so the entry labelled 5 is 4. The sort mode is still untouched
    // at this point.
    EXPECT_EQ(std::get<mode::SortPicker>(app.mode).cursor, 4u);
    EXPECT_EQ(app.sort_mode, SortMode::Off);
    click("5 latency", milliseconds(150));
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode));
    EXPECT_EQ(app.sort_mode, SortMode::Latency);

    click("[s] sort");
    click("[Esc] cancel");
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode));

    click("[?] help");
    EXPECT_TRUE(std::holds_alternative<mode::Help>(app.mode));
    click("[Esc] close");
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode));

    // The quit answer comes from the press and is passed up through both helpers.
    EXPECT_TRUE(click("[q] quit"));
}

TEST_F(MouseTest, AMessageOverTheScreenTakesNoClickButItsOwn) {
    app.status = StatusMessage{"Saved", "Host list saved.", false};
    draw();
    // The row is still visible with the message open, so a press that got through would select
    // host 2 instead of leaving 0.
    const auto row = find("host2 ");
    ASSERT_TRUE(row);
    mouse(MouseButton::Left, row->first, row->second);
    mouse(MouseButton::WheelDown, row->first, row->second);
    EXPECT_EQ(app.selected, 0u);
    click("[Esc] close");
    EXPECT_FALSE(app.status.has_value());
}

}  // namespace
}  // namespace hostlark
