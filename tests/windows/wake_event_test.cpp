#include "platform/wake_event.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/channel.h"
#include "platform/windows/wake_event.h"

namespace hostlark {
namespace {

bool raised(platform::WakeEventObject& event, DWORD wait_ms = 0) {
    return ::WaitForSingleObject(event.event.get(), wait_ms) == WAIT_OBJECT_0;
}

// The console wait watches the event's handle beside the console's; here the handle is
// watched alone, since a test under wine has no console to wait on.
TEST(WakeEvent, ASendFromAnotherThreadRaisesItAndItStaysRaisedUntilLowered) {
    auto [sender, receiver] = platform::Channel<int>::make();
    platform::WakeEventObject* wake = receiver.wake_event();
    ASSERT_NE(wake, nullptr);
    EXPECT_FALSE(raised(*wake));
    std::thread sending([&sender] { sender.send(7); });
    EXPECT_TRUE(raised(*wake, 30'000));
    sending.join();
    EXPECT_TRUE(raised(*wake));  // a wait does not lower it by itself: the console wait does
    EXPECT_EQ(receiver.try_recv(), 7);
    ::ResetEvent(wake->event.get());
    EXPECT_FALSE(raised(*wake));
    platform::raise_wake_event(*wake);
    platform::raise_wake_event(*wake);
    EXPECT_TRUE(raised(*wake));
}

}  // namespace
}  // namespace hostlark
