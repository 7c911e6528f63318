/*
 * Turns SIGTERM and SIGINT into a recorded number plus a write to a wake event, so that ordinary
 * code handles the stop. Installing stores the event's descriptor and swaps in the handler; a
 * thread polling the event then wakes and asks whether a stop was requested. The number and
 * descriptor are process-wide, while the earlier signal actions belong to the returned object,
 * which puts them back when destroyed.
 */
#include "platform/shutdown_signal.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/posix/wake_event.h"

namespace hostlark::platform {
namespace {

constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT};

// A signal handler reaches nothing but these: which signal came, and the descriptor it writes
// to, which a write to an eventfd may do from a handler.
std::atomic<int> received_signal{0};
std::atomic<int> wake_fd{-1};

void note_stop(int sig) {
    // The handler can interrupt code that is about to read errno, and the write may change it.
    const int saved_errno = errno;
    int none = 0;
    // Only the first signal is kept: SIGINT after SIGTERM finds 15, not 0, and leaves it, but
    // still writes to the event.
    received_signal.compare_exchange_strong(none, sig);
    if (const int fd = wake_fd.load(); fd >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(fd, &one, sizeof one);
    }
    errno = saved_errno;
}

}  // namespace

bool wait_wake_event(WakeEventObject& event, std::chrono::milliseconds timeout) {
    pollfd fd{event.fd.get(), POLLIN, 0};
    // A negative timeout would make poll wait forever, so it becomes 0, a mere look.
    const int n = ::poll(&fd, 1, static_cast<int>(std::max<std::int64_t>(timeout.count(), 0)));
    return n > 0 && (fd.revents & POLLIN) && posix::lower_wake_event(event);
}

struct ShutdownSignals::Installed {
    struct sigaction previous[std::size(STOP_SIGNALS)];
    struct sigaction previous_pipe;
};

Result<ShutdownSignals> ShutdownSignals::install(WakeEventObject& wake) {
    auto installed = std::make_unique<Installed>();
    received_signal.store(0);
    // Set before any handler is in place. Only the number is held, so the event must outlive this
    // object.
    wake_fd.store(wake.fd.get());
    struct sigaction action {};
    action.sa_handler = note_stop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i) {
        if (::sigaction(STOP_SIGNALS[i], &action, &installed->previous[i]) == 0) continue;
        const Error error = posix::errno_error();
        // Undoes only what succeeded: a failure at index 1 restores index 0, one at index 0
        // restores nothing.
        while (i-- > 0)
            ::sigaction(STOP_SIGNALS[i], &installed->previous[i], nullptr);
        wake_fd.store(-1);
        return fail("failed to catch the stop signals: " + error.text);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &installed->previous_pipe);
    return ShutdownSignals(std::move(installed));
}

ShutdownSignals::ShutdownSignals(std::unique_ptr<Installed> installed)
    : installed_(std::move(installed)) {}

ShutdownSignals::ShutdownSignals(ShutdownSignals&& other) noexcept = default;

ShutdownSignals::~ShutdownSignals() {
    // A moved-from object holds nothing and must not restore the actions early.
    if (!installed_) return;
    for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i)
        ::sigaction(STOP_SIGNALS[i], &installed_->previous[i], nullptr);
    ::sigaction(SIGPIPE, &installed_->previous_pipe, nullptr);
    wake_fd.store(-1);
}

bool ShutdownSignals::requested() const {
    return received_signal.load() != 0;
}

const char* ShutdownSignals::reason() const {
    switch (received_signal.load()) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        default:
            return "";
    }
}

void ShutdownSignals::finished() {}

}  // namespace hostlark::platform
