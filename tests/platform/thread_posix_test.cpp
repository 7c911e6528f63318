/*
 * Checks which signals a thread from start_thread leaves to the other threads, and that starting
 * it does not change the caller's own mask.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

namespace hostlark::platform {
namespace {

sigset_t current_mask() {
    sigset_t set;
    sigemptyset(&set);
    // With a null set the first argument is ignored, so this reads the calling thread's mask
    // without changing it.
    pthread_sigmask(SIG_BLOCK, nullptr, &set);
    return set;
}

TEST(StartThread, TheNewThreadTakesNoAsynchronousSignalsAndTheCallerKeepsItsMask) {
    const sigset_t before = current_mask();
    sigset_t inside;
    sigemptyset(&inside);
    auto thread = start_thread([&] { inside = current_mask(); });
    ASSERT_TRUE(thread.has_value());
    // The join orders the thread's write to inside before the reads below.
    thread->join();

    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT, SIGUSR1})
        EXPECT_EQ(sigismember(&inside, sig), 1) << "signal " << sig << " reaches the thread";
    // A crash in the thread must still end the process at once.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        EXPECT_EQ(sigismember(&inside, sig), 0) << "signal " << sig << " is blocked";

    const sigset_t after = current_mask();
    for (int sig = 1; sig < NSIG; ++sig)
        EXPECT_EQ(sigismember(&after, sig), sigismember(&before, sig)) << "signal " << sig;
}

}  // namespace
}  // namespace hostlark::platform
