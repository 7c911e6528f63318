#include "platform/stop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace hostlark::platform {
namespace {

using namespace std::chrono_literals;

// A wait far longer than any test ends when the stop is given from another thread; without
// the stop it times out and says so.
TEST(Stop, AWaitEndsWhenTheStopIsGiven) {
    Stop stop;
    EXPECT_FALSE(stop.wait_for(10ms));
    std::atomic<bool> waiting{false};
    std::thread stopper([&] {
        while (!waiting)
            std::this_thread::yield();
        std::this_thread::sleep_for(50ms);
        stop.request();
    });
    const auto started = std::chrono::steady_clock::now();
    waiting = true;
    EXPECT_TRUE(stop.wait_for(1h));
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s) << "the wait ran its course";
    EXPECT_TRUE(stop.requested());
    EXPECT_TRUE(stop.wait_for(1h));  // once given it stays
}

// A watch is told once, on the first request, or at once when the stop was given before it;
// a watch that is gone is told nothing.
TEST(Stop, WatchesAreToldOnceAndOnlyWhileTheyLive) {
    Stop stop;
    int kept = 0;
    int dropped = 0;
    auto watch = stop.watch([&] { ++kept; });
    {
        auto gone = stop.watch([&] { ++dropped; });
    }
    EXPECT_EQ(kept, 0);
    stop.request();
    stop.request();
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(dropped, 0);

    int late = 0;
    auto after = stop.watch([&] { ++late; });
    EXPECT_EQ(late, 1);
}

// The stop a caller may leave out counts as never given.
TEST(Stop, AnAbsentStopIsNeverGiven) {
    EXPECT_FALSE(stop_requested(nullptr));
    auto stop = make_stop();
    EXPECT_FALSE(stop_requested(stop));
    stop->request();
    EXPECT_TRUE(stop_requested(stop));
}

}  // namespace
}  // namespace hostlark::platform
