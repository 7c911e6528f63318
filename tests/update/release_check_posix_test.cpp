/*
 * Runs the check for a newer release against a local server and reads what it puts on the message
 * channel. A run waits out its pause, asks the server once and sends a message only if the release
 * is newer than the version given, here 0.1.8. The stop flag can end it in the pause or during the
 * request, so those tests run the check on a second thread. They join that thread before reading
 * the channel, so an empty channel means no message rather than one still on its way.
 */
#include "update/release_check.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/release_server.h"

namespace hostlark {
namespace {

struct ReleaseCheckTest : ::testing::Test {
    testing::ReleaseServer server;
    std::pair<UiSender, UiReceiver> channel = platform::Channel<UiMessage>::make();
    StopFlag stop = platform::make_stop();

    Endpoint endpoint() const { return {server.base(), server.ca_file()}; }
    void check(std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
        run_release_check(channel.first, "0.1.8", stop, endpoint(), pause);
    }
    std::vector<std::string> announced() {
        std::vector<std::string> versions;
        while (auto m = channel.second.try_recv()) {
            auto* news = std::get_if<msg::NewVersion>(&*m);
            // Another kind of message becomes a marker text, so it fails the comparison instead of
            // being dropped.
            versions.push_back(news ? news->version : "<other message>");
        }
        return versions;
    }
};

TEST_F(ReleaseCheckTest, AnnouncesOnlyANewerRelease) {
    struct Case {
        const char* name;
        nlohmann::json answer;
        std::vector<std::string> announced;
    };
    for (const auto& c : std::vector<Case>{
             {"newer", {{"body", R"({"tag_name": "v0.1.9"})"}}, {"0.1.9"}},
             {"shorter and newer", {{"body", R"({"tag_name": "v0.2"})"}}, {"0.2"}},
             {"uppercase V", {{"body", R"({"tag_name": "V1.2.3"})"}}, {"V1.2.3"}},
             {"the running version", {{"body", R"({"tag_name": "v0.1.8"})"}}, {}},
             {"older", {{"body", R"({"tag_name": "0.1.7"})"}}, {}},
             {"not found", {{"status", 404}}, {}},
             {"server error", {{"status", 500}, {"body", R"({"tag_name": "v9"})"}}, {}},
         }) {
        server.route(RELEASE_PATH, c.answer);
        // Runs on this thread with no pause, so whatever it sends is in the channel before
        // announced() drains it.
        check();
        EXPECT_EQ(announced(), c.announced) << c.name;
    }
    EXPECT_EQ(server.requests().size(), 7u);  // one request per run
}

TEST_F(ReleaseCheckTest, NothingWhenTheServerCannotBeReached) {
    run_release_check(channel.first, "0.1.8", stop, {"https://127.0.0.1:1", server.ca_file()},
                      std::chrono::milliseconds(0));
    EXPECT_TRUE(announced().empty());
}

// The pause is a minute here and the stop comes while the check waits in it: the check ends
// at once instead of waiting the pause out, and asks nothing.
TEST_F(ReleaseCheckTest, QuittingCutsThePauseShort) {
    server.route(RELEASE_PATH, {{"body", R"({"tag_name": "v0.2.0"})"}});
    std::atomic<bool> started{false};
    const auto begun = std::chrono::steady_clock::now();
    std::thread thread([&] {
        started = true;
        check(std::chrono::seconds(60));
    });
    while (!started)
        std::this_thread::yield();
    // The started flag only tells that the thread runs; the sleep gives the check time to reach
    // its pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop->request();
    thread.join();
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(10))
        << "the check waited the pause out";
    EXPECT_TRUE(announced().empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ReleaseCheckTest, QuittingGivesUpTheRequest) {
    server.route(RELEASE_PATH, {{"hold", true}, {"body", R"({"tag_name": "v0.2.0"})"}});
    std::thread thread([&] { check(); });
    // Without this wait the stop could come before the request, and the test would not show one
    // being given up.
    server.wait_for_requests(1);
    stop->request();
    thread.join();
    // Comes after the join, so the check must have ended while its answer was still held back.
    server.release_held();
    EXPECT_TRUE(announced().empty());
}

TEST_F(ReleaseCheckTest, TheStartedThreadEndsWhenTheProgramQuits) {
    auto thread = start_release_check(channel.first, "0.1.8", stop, endpoint());
    ASSERT_TRUE(thread.has_value());
    stop->request();
    thread->join();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ReleaseCheckTest, AClosedChannelIsNoFault) {
    server.route(RELEASE_PATH, {{"body", R"({"tag_name": "v0.2.0"})"}});
    { auto gone = std::move(channel.second); }
    // The receiver was moved into a local that is already gone, so the news has nowhere to go. The
    // check must still ask once and return.
    check();
    EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace hostlark
