#pragma once

#include <signal.h>

#include <cstddef>
#include <memory>

// A stack of its own for the fatal-signal handlers: a thread that overflows its stack has no
// room left there to run one. Each thread needs its own.
namespace hostlark::platform::posix {

inline constexpr std::size_t CRASH_STACK_SIZE = 64 * 1024;

// Makes `stack` the calling thread's stack for handlers installed with SA_ONSTACK.
inline bool use_crash_stack(char* stack, std::size_t size) {
    stack_t ss{};
    ss.ss_sp = stack;
    ss.ss_size = size;
    ss.ss_flags = 0;
    return ::sigaltstack(&ss, nullptr) == 0;
}

// A crash stack for the calling thread while alive; it is taken away before it is freed.
class ThreadCrashStack {
  public:
    ThreadCrashStack() : stack_(new char[CRASH_STACK_SIZE]) {
        installed_ = use_crash_stack(stack_.get(), CRASH_STACK_SIZE);
    }
    ~ThreadCrashStack() {
        if (!installed_) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
    }
    ThreadCrashStack(const ThreadCrashStack&) = delete;
    ThreadCrashStack& operator=(const ThreadCrashStack&) = delete;

  private:
    std::unique_ptr<char[]> stack_;
    bool installed_ = false;
};

}  // namespace hostlark::platform::posix
