#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <deque>

#include "support/test_support.h"
#include "ui/theme.h"

namespace hostlark {
namespace {

using term::char_key;
using term::key;
using term::KeyCode;
using testing::TempDir;

// Stands in for the terminal: scripted events, one per pass, and a record of the frames and
// of the waits asked for. A pass with no scripted event is a wait that ran out: `sleep` is
// then handed its length.
struct FakeTerminal {
    std::deque<std::optional<term::Event>> events;
    std::function<void(unsigned pass)> before_pass;
    std::function<void(std::chrono::milliseconds)> sleep;
    unsigned passes = 0;
    unsigned draws = 0;
    std::optional<unsigned> fail_draw_at;
    std::vector<std::string> last_frame;
    std::vector<std::chrono::milliseconds> waits;
    std::vector<platform::WakeEventObject*> wakes;
    std::vector<term::Palette> palettes;  // one for each frame drawn
    std::vector<std::string> notices;     // what was written between frames

    platform::Result<void> write_notice(std::string_view bytes) {
        notices.emplace_back(bytes);
        return {};
    }

    platform::Result<void> draw(const std::function<void(term::Buffer&)>& render,
                                const term::Palette& palette) {
        ++draws;
        palettes.push_back(palette);
        if (fail_draw_at && draws == *fail_draw_at) return platform::fail("draw broke");
        term::Buffer frame(term::Rect{0, 0, 100, 30});
        render(frame);
        last_frame.clear();
        for (std::uint16_t y = 0; y < 30; ++y)
            last_frame.push_back(frame.row_text(y));
        return {};
    }
    platform::Result<std::optional<term::Event>> next_event(std::chrono::milliseconds timeout,
                                                            platform::WakeEventObject* wake) {
        ++passes;
        waits.push_back(timeout);
        wakes.push_back(wake);
        if (before_pass) before_pass(passes);
        if (events.empty()) {
            if (sleep) sleep(timeout);
            return std::optional<term::Event>{};
        }
        auto e = events.front();
        events.pop_front();
        return e;
    }
    bool shows(std::string_view text) const {
        for (const auto& row : last_frame)
            if (row.find(text) != std::string::npos) return true;
        return false;
    }
};

struct MainLoopTest : ::testing::Test {
    TempDir dir;
    ProbeSchedule schedule = make_schedule({}, MonotonicClock::now());
    std::pair<UiSender, UiReceiver> channel = platform::Channel<UiMessage>::make();
    KeyContext keys{*schedule, data_paths_in(dir.path()), channel.first, nullptr, nullptr, nullptr};
    StopFlag stop = platform::make_stop();
    std::chrono::system_clock::time_point clock{std::chrono::hours(24 * 365 * 50)};
    LoopHandles handles{keys, channel.second, stop, [this] { return clock; }};
    FakeTerminal terminal;
    App app;

    void SetUp() override {
        app.themes = build_themes();
        app.config.hosts = {{"h1", 1, "g", std::nullopt}};
        app.host_states = {new_host_state(app.config.hosts[0])};
        replace_schedule(*schedule, app.config.hosts);
        testing::write_file(keys.paths.uptime_log_path, "Timestamp,Host,Status,LatencyMs\n");
    }
    void script(std::vector<std::optional<term::Event>> events) {
        terminal.events.assign(events.begin(), events.end());
    }
};

TEST_F(MainLoopTest, QuitSetsTheStopFlag) {
    script({std::nullopt, char_key("q")});
    ASSERT_TRUE(run_main_loop(terminal, app, handles).has_value());
    EXPECT_TRUE(stop->requested());
    EXPECT_EQ(terminal.passes, 2u);
    EXPECT_EQ(terminal.draws, 1u);  // nothing changed between the two passes
}

// A terminal at 16 colours or none draws each frame in its theme's palette, so the palette
// must follow the t key from the frame after it on.
TEST_F(MainLoopTest, EachFrameCarriesThePaletteOfItsTheme) {
    script({char_key("t"), char_key("t"), char_key("q")});
    ASSERT_TRUE(run_main_loop(terminal, app, handles).has_value());
    ASSERT_EQ(terminal.palettes.size(), 3u);
    for (std::size_t frame = 0; frame < 3; ++frame)
        EXPECT_EQ(terminal.palettes[frame], terminal_palette(app.themes[frame]))
            << "frame " << frame;
    EXPECT_NE(terminal.palettes[0], terminal.palettes[1]);
}

TEST_F(MainLoopTest, EscClosesTheUpdateDialogOnly) {
    app.update_state = update::Failed{"no update available"};
    script({char_key("a"), char_key("x"), key(KeyCode::Esc), char_key("y"), std::nullopt,
            key(KeyCode::Esc), char_key("q")});
    terminal.before_pass = [&](unsigned pass) {
        if (pass == 3) {
            // The form got the typing behind the dialog.
            ASSERT_TRUE(std::holds_alternative<mode::AddHost>(app.mode));
            EXPECT_EQ(std::get<mode::AddHost>(app.mode).form.name, "x");
            EXPECT_TRUE(terminal.shows("Update failed"));
        }
        if (pass == 5) {
            EXPECT_TRUE(std::holds_alternative<update::Idle>(app.update_state));
            ASSERT_TRUE(std::holds_alternative<mode::AddHost>(app.mode));
            EXPECT_EQ(std::get<mode::AddHost>(app.mode).form.name, "xy");
            EXPECT_FALSE(terminal.shows("Update failed"));
        }
    };
    ASSERT_TRUE(run_main_loop(terminal, app, handles).has_value());
    EXPECT_EQ(terminal.passes, 7u);  // the second Esc closed the form, q then quit
}

TEST_F(MainLoopTest, ReleasesAndRepeatsAreIgnored) {
    auto release = char_key("q");
    release.kind = term::KeyKind::Release;
    auto repeat = char_key("g");
    repeat.kind = term::KeyKind::Repeat;
    script({release, repeat, char_key("Q")});
    ASSERT_TRUE(run_main_loop(terminal, app, handles).has_value());
    EXPECT_EQ(terminal.passes, 3u);
    EXPECT_FALSE(app.grouped);
}

TEST_F(MainLoopTest, MessagesAreAppliedInOrderAndDoneEndsAfterOneFrame) {
    const std::uint64_t h1 = schedule->entries[0].generation;
    channel.first.send(msg::Probe{PingOutcome{"h1", "2025-03-07 14:05:09", true, 14}, h1});
    // Outcomes of a host deleted or edited since its probe began count for nothing.
    channel.first.send(msg::Probe{PingOutcome{"gone", "2025-03-07 14:05:10", false, 0}, h1});
    channel.first.send(msg::Probe{PingOutcome{"h1", "2025-03-07 14:05:11", false, 0}, h1 + 1});
    channel.first.send(msg::NewVersion{"0.1.9"});
    channel.first.send(msg::NewVersion{"0.2.0"});
    channel.first.send(msg::Update{update::Done{"0.2.0"}});
    channel.first.send(msg::Update{update::Failed{"never applied"}});
    script({});
    ASSERT_TRUE(run_main_loop(terminal, app, handles).has_value());
    EXPECT_EQ(terminal.draws, 2u);
    EXPECT_TRUE(terminal.shows("Updated to v0.2.0. Please restart."));
    EXPECT_TRUE(app.exit_after_update);
    EXPECT_EQ(app.available_version, "0.2.0");
    EXPECT_EQ(app.last_check, "2025-03-07 14:05:09");
    EXPECT_TRUE(app.host_states[0].up);
    EXPECT_EQ(app.host_states[0].checks, 1u);
    EXPECT_EQ(testing::read_file(keys.paths.uptime_log_path),
              "Timestamp,Host,Status,LatencyMs\n2025-03-07 14:05:09,h1,UP,14\n");
    EXPECT_TRUE(channel.second.try_recv().has_value());  // left waiting
}

TEST_F(MainLoopTest, DrawErrorEndsTheLoop) {
    terminal.fail_draw_at = 3;
    terminal.before_pass = [&](unsigned) { clock += std::chrono::seconds(1); };
    auto result = run_main_loop(terminal, app, handles);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text, "draw broke");
}

TEST_F(MainLoopTest, CompactsTheLogAboutEveryFiveSeconds) {
    std::string log = "Timestamp,Host,Status,LatencyMs\n";
    for (int i = 0; i < 10002; ++i)
        log += "2025-03-07 14:05:09,h1,UP,5\n";
    testing::write_file(keys.paths.uptime_log_path, log);
    terminal.sleep = [&](std::chrono::milliseconds wait) { clock += wait; };
    std::vector<std::size_t> sizes;
    terminal.before_pass = [&](unsigned pass) {
        // Each pass sleeps out its wait: a second from a whole second.
        sizes.push_back(testing::read_file(keys.paths.uptime_log_path).size());
        if (pass == 6) testing::write_file(keys.paths.uptime_log_path, log);
        if (pass == 12) terminal.events.push_back(char_key("q"));
    };
    ASSERT_TRUE(run_main_loop(terminal, app, handles).has_value());
    ASSERT_EQ(sizes.size(), 12u);
    const std::size_t compacted = sizes[5];
    EXPECT_LT(compacted, log.size());
    // Untouched for five seconds, compacted in the pass that ends at 5 s; the log written
    // anew in the pass after it is compacted at 10 s.
    const std::size_t full = log.size();
    EXPECT_EQ(sizes, (std::vector<std::size_t>{full, full, full, full, full, compacted, full, full,
                                               full, full, compacted, compacted}));
    EXPECT_EQ(app.host_states[0].checks, 10000u);
}

TEST(PassWait, UntilTheNextSecondOrTheMessageLookWithoutAWakeEvent) {
    using std::chrono::milliseconds;
    struct Case {
        milliseconds into_second;
        milliseconds with_wake, without_wake;
    };
    const Case cases[] = {
        {milliseconds(0), milliseconds(1000), EVENT_WAIT},
        {milliseconds(300), milliseconds(700), EVENT_WAIT},
        {milliseconds(980), milliseconds(20), milliseconds(20)},
    };
    const std::chrono::system_clock::time_point second{std::chrono::hours(24 * 365 * 50)};
    for (const auto& c : cases) {
        EXPECT_EQ(pass_wait(second + c.into_second, true), c.with_wake) << c.into_second.count();
        EXPECT_EQ(pass_wait(second + c.into_second, false), c.without_wake)
            << c.into_second.count();
    }
    // A wait that ended a hair early would draw the old second and wait once more.
    EXPECT_EQ(pass_wait(second + std::chrono::microseconds(999'700), true), milliseconds(1));
}

TEST_F(MainLoopTest, SleepsUntilTheNextSecondWatchingTheChannel) {
    clock += std::chrono::milliseconds(250);
    terminal.sleep = [&](std::chrono::milliseconds wait) { clock += wait; };
    terminal.before_pass = [&](unsigned pass) {
        if (pass == 3) channel.first.send(msg::NewVersion{"9.9"});
        if (pass == 4) terminal.events.push_back(char_key("q"));
    };
    ASSERT_TRUE(run_main_loop(terminal, app, handles).has_value());
    using std::chrono::milliseconds;
    // A message does not cut a stand-in's wait short, so every pass sleeps to the next second.
    EXPECT_EQ(terminal.waits, (std::vector<milliseconds>{milliseconds(750), milliseconds(1000),
                                                         milliseconds(1000), milliseconds(1000)}));
    ASSERT_NE(channel.second.wake_event(), nullptr);
    for (auto* wake : terminal.wakes)
        EXPECT_EQ(wake, channel.second.wake_event());
    // One frame a second, and none more for the message, which came with a new second.
    EXPECT_EQ(terminal.draws, 4u);
    EXPECT_EQ(app.available_version, "9.9");
}

TEST_F(MainLoopTest, WithoutAWakeEventThePassesLookForMessages) {
    auto [sender, receiver] = platform::Channel<UiMessage>::make(platform::WakeEvent{});
    LoopHandles polling{keys, receiver, stop, [this] { return clock; }};
    terminal.before_pass = [&](unsigned pass) {
        if (pass == 3) terminal.events.push_back(char_key("q"));
    };
    ASSERT_TRUE(run_main_loop(terminal, app, polling).has_value());
    EXPECT_EQ(terminal.waits, std::vector<std::chrono::milliseconds>(3, EVENT_WAIT));
    EXPECT_EQ(terminal.wakes, std::vector<platform::WakeEventObject*>(3, nullptr));
}

TEST_F(MainLoopTest, PassesRedrawOnlyWhenWhatTheFrameShowsCanHaveChanged) {
    std::vector<unsigned> drawn_at;
    terminal.before_pass = [&](unsigned pass) {
        if (terminal.draws > drawn_at.size()) drawn_at.push_back(pass);
        clock += std::chrono::milliseconds(100);  // ten passes a second
        if (pass == 28) terminal.events.push_back(char_key("x"));
        if (pass == 32) channel.first.send(msg::NewVersion{"9.9"});
        if (pass == 35) terminal.events.push_back(char_key("q"));
    };
    ASSERT_TRUE(run_main_loop(terminal, app, handles).has_value());
    // The first pass; a new second at passes 11, 21 and 31; after the key read in pass 28 and
    // the message taken in pass 32.
    EXPECT_EQ(drawn_at, (std::vector<unsigned>{1, 11, 21, 29, 31, 33}));
    EXPECT_TRUE(terminal.shows("down now"));  // the x key's down box made it to the screen
    EXPECT_EQ(app.available_version, "9.9");
}

}  // namespace
}  // namespace hostlark
