#include <gtest/gtest.h>

#include <thread>

#include "app/main_loop.h"
#include "app/update_starter.h"
#include "support/printers.h"
#include "support/release_server.h"
#include "update/endpoint.h"

namespace hostlark {
namespace {

namespace fs = std::filesystem;
using term::char_key;
using term::key;
using term::KeyCode;

// The u key wired to the real update thread, against a local release server.
struct UpdateKeyTest : ::testing::Test {
    testing::ReleaseServer server;
    testing::TempDir dir;
    ProbeSchedule schedule = make_schedule({}, MonotonicClock::now());
    std::pair<UiSender, UiReceiver> channel = platform::Channel<UiMessage>::make();
    std::optional<fs::path> portable;
    UpdateSetup setup{{server.base(), server.ca_file()},
                      [this] { return platform::Result<fs::path>(dir / "hostlark"); }};
    KeyContext keys{*schedule,     data_paths_in(dir.path()),
                    channel.first, [this] { return portable; },
                    nullptr,       update_starter(setup)};
    App app;

    // The executable a run replaces must be there.
    void SetUp() override { testing::write_file(dir / "hostlark", "#!/bin/sh\n"); }

    void press(const term::KeyEvent& k) { handle_event(app, k, keys); }

    // Applies the update thread's messages until a run has ended.
    void apply_until_the_run_ends() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            while (auto m = channel.second.try_recv())
                apply_message(app, std::move(*m), keys);
            const bool ended = std::holds_alternative<update::Failed>(app.update_state) ||
                               std::holds_alternative<update::Done>(app.update_state);
            if (ended && !setup.running->load()) return;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the run never ended";
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

TEST_F(UpdateKeyTest, NoRunWithoutPortableModeOrAnAnnouncedVersion) {
    app.available_version = "0.2.0";
    press(char_key("u"));
    // A refusal is a message of its own, not a failed update.
    EXPECT_EQ(app.status, (StatusMessage{"Update", "update only works in portable mode", false}));
    EXPECT_EQ(describe(app.update_state), "Idle");
    portable = dir.path();
    app.available_version.reset();
    press(char_key("u"));
    EXPECT_EQ(app.status, (StatusMessage{"Update", "no update available", false}));
    EXPECT_EQ(describe(app.update_state), "Idle");
    EXPECT_FALSE(setup.running->load());
    EXPECT_FALSE(channel.second.try_recv().has_value());
    EXPECT_TRUE(server.requests().empty());
}

// Esc hides a run that goes on; a u pressed then must not start a second one next to it.
TEST_F(UpdateKeyTest, ASecondPressWhileARunGoesOnStartsNothing) {
    portable = dir.path();
    app.available_version = "0.2.0";
    server.route(RELEASE_PATH, {{"hold", true}, {"status", 404}});

    press(char_key("u"));
    EXPECT_EQ(describe(app.update_state), "Checking");
    server.wait_for_requests(1);
    press(key(KeyCode::Esc));
    EXPECT_EQ(describe(app.update_state), "Idle");
    press(char_key("u"));
    EXPECT_EQ(describe(app.update_state), "Checking");

    server.release_held();
    apply_until_the_run_ends();
    EXPECT_EQ(describe(app.update_state), "Failed: could not find release asset");
    EXPECT_EQ(server.requests().size(), 1u);

    // Once the run has ended, u starts the next one.
    press(char_key("u"));
    apply_until_the_run_ends();
    EXPECT_EQ(describe(app.update_state), "Failed: could not find release asset");
    EXPECT_EQ(server.requests().size(), 2u);
}

}  // namespace
}  // namespace hostlark
