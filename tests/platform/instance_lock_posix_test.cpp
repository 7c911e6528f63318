/*
 * Runs InstanceLock::acquire against real files in temporary directories. A call that works yields
 * either an InstanceLock that owns the file or a Held with the pid written in it; a failure is an
 * error Result. The tests take the lock, then call acquire again on the same path, in the same
 * process or across a fork, and judge the answer with held().
 */
#include "platform/instance_lock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace hostlark::platform {
namespace {

using testing::TempDir;

// An error and a freshly acquired lock both give false, so true means that the call worked and
// reported exactly this pid.
bool held(const platform::Result<InstanceLock::Outcome>& outcome, std::uint64_t pid) {
    if (!outcome) return false;
    const auto* h = std::get_if<InstanceLock::Held>(&*outcome);
    return h != nullptr && h->pid == pid;
}

TEST(InstanceLock, ASecondHolderLearnsWhoHoldsItUntilItIsLetGo) {
    TempDir tmp;
    const auto path = tmp / "hostlark.lock";
    auto first = InstanceLock::acquire(path);
    ASSERT_TRUE(first.has_value()) << first.error().text;
    ASSERT_TRUE(std::holds_alternative<InstanceLock>(*first));
    EXPECT_EQ(testing::read_file(path), std::to_string(::getpid()) + "\n");

    // A second acquire conflicts even within the process that holds the lock, so the pid reported
    // is our own.
    EXPECT_TRUE(held(InstanceLock::acquire(path), static_cast<std::uint64_t>(::getpid())));

    InstanceLock moved = std::move(std::get<InstanceLock>(*first));
    EXPECT_TRUE(held(InstanceLock::acquire(path), static_cast<std::uint64_t>(::getpid())))
        << "a moved lock is still held";
    { InstanceLock gone = std::move(moved); }
    // The last owner died at the closing brace above, so the path is free although first and
    // moved, both moved from, are still in scope.
    auto again = InstanceLock::acquire(path);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(std::holds_alternative<InstanceLock>(*again));
}

// The system lets go of the lock of a process that dies, however it dies.
TEST(InstanceLock, IsReleasedWhenItsProcessIsKilled) {
    TempDir tmp;
    const auto path = tmp / "hostlark.lock";
    // The child reports through this pipe once it has tried to lock; without the wait the parent
    // could get there first and take the lock itself.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto lock = InstanceLock::acquire(path);
        const char ok = lock && std::holds_alternative<InstanceLock>(*lock) ? 'y' : 'n';
        (void)::write(ready[1], &ok, 1);
        // The child must not return into the test framework. It keeps the lock until SIGKILL,
        // which runs no destructor, so only the system can release it.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(ok, 'y');
    EXPECT_TRUE(held(InstanceLock::acquire(path), static_cast<std::uint64_t>(child)));
    ::kill(child, SIGKILL);
    // kill only sends the signal; waitpid returns once the child has ended, so the next acquire
    // cannot meet a holder that is still dying.
    int status = 0;
    ::waitpid(child, &status, 0);
    auto after = InstanceLock::acquire(path);
    ASSERT_TRUE(after.has_value());
    EXPECT_TRUE(std::holds_alternative<InstanceLock>(*after));
}

// Another user's lock file in a shared portable folder may be readable only.
TEST(InstanceLock, AReadOnlyLockFileStillLocks) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    TempDir tmp;
    const auto path = tmp / "hostlark.lock";
    testing::write_file(path, "4242\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    auto first = InstanceLock::acquire(path);
    ASSERT_TRUE(first.has_value()) << first.error().text;
    EXPECT_TRUE(std::holds_alternative<InstanceLock>(*first));
    EXPECT_TRUE(held(InstanceLock::acquire(path), 4242)) << "the id in the file is left as it is";
}

TEST(InstanceLock, AnUnusableLockFileIsAnError) {
    TempDir tmp;
    // The parent directory does not exist, so this must be an error rather than a Held.
    auto outcome = InstanceLock::acquire(tmp / "missing" / "hostlark.lock");
    EXPECT_FALSE(outcome.has_value());
}

}  // namespace
}  // namespace hostlark::platform
