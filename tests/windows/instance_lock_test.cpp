/*
 * Takes the same lock file three times within one process, to show that a refused caller learns
 * who holds it and that letting go frees it.
 */
#include "platform/instance_lock.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace hostlark::platform {
namespace {

// Windows locks are mandatory: the second program must still read the holder's id.
TEST(InstanceLock, ASecondHolderReadsTheIdOfTheFirst) {
    testing::TempDir tmp;
    const auto path = tmp / "hostlark.lock";
    auto first = InstanceLock::acquire(path);
    ASSERT_TRUE(first.has_value()) << first.error().text;
    ASSERT_TRUE(std::holds_alternative<InstanceLock>(*first));
    auto second = InstanceLock::acquire(path);
    ASSERT_TRUE(second.has_value()) << second.error().text;
    const auto* held = std::get_if<InstanceLock::Held>(&*second);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->pid, ::GetCurrentProcessId());

    // Assigning an error destroys the InstanceLock inside first, which is what releases it;
    // without this step the third acquire would get Held again.
    first = platform::fail("let go");
    auto third = InstanceLock::acquire(path);
    ASSERT_TRUE(third.has_value());
    EXPECT_TRUE(std::holds_alternative<InstanceLock>(*third));
}

}  // namespace
}  // namespace hostlark::platform
