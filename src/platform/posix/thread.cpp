#include "platform/thread.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>

#include "platform/posix/crash_stack.h"

namespace hostlark::platform {
namespace {

// Every signal but those the kernel sends to the thread that caused them: blocking one of
// those would make a crash hang or vanish instead of ending the process.
sigset_t asynchronous_signals() {
    sigset_t set;
    sigfillset(&set);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGPIPE})
        sigdelset(&set, sig);
    return set;
}

// Blocks the set in the calling thread while alive; a thread started meanwhile inherits it.
class MaskForNewThreads {
  public:
    MaskForNewThreads() {
        const sigset_t set = asynchronous_signals();
        ok_ = ::pthread_sigmask(SIG_BLOCK, &set, &saved_) == 0;
    }
    ~MaskForNewThreads() {
        if (ok_) ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
    MaskForNewThreads(const MaskForNewThreads&) = delete;
    MaskForNewThreads& operator=(const MaskForNewThreads&) = delete;
    bool ok() const { return ok_; }

  private:
    sigset_t saved_;
    bool ok_ = false;
};

}  // namespace

std::optional<std::thread> start_thread(std::function<void()> body) {
    MaskForNewThreads mask;
    if (!mask.ok()) return std::nullopt;
    try {
        return std::thread([body = std::move(body)] {
            posix::ThreadCrashStack crash_stack;
            body();
        });
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

}  // namespace hostlark::platform
