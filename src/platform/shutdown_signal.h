#pragma once

#include <chrono>
#include <memory>

#include "platform/result.h"
#include "platform/wake_event.h"

namespace hostlark::platform {

// Waits at most `timeout` for the event; true when it was raised (and lowers it). A signal
// that comes meanwhile may end the wait early.
bool wait_wake_event(WakeEventObject& event, std::chrono::milliseconds timeout);

// While it lives, the requests a service gets to stop do not end the process but are noted
// and raise `wake`: SIGTERM and SIGINT on POSIX (where SIGPIPE is ignored too, so that a
// closed standard error is a failed write, not a death), Ctrl+C, Ctrl+Break and the closing
// of the console, a log-off or a shut-down on Windows. One lives at a time.
class ShutdownSignals {
  public:
    static Result<ShutdownSignals> install(WakeEventObject& wake);
    ShutdownSignals(ShutdownSignals&& other) noexcept;
    ShutdownSignals& operator=(ShutdownSignals&&) = delete;
    ShutdownSignals(const ShutdownSignals&) = delete;
    ~ShutdownSignals();

    bool requested() const;
    // What asked, for the log: "SIGTERM", "Ctrl+C", "console closed"; empty before a request.
    const char* reason() const;
    // On Windows a closing console waits for the process until this is called (or a few
    // seconds pass), so that it can finish its writes; elsewhere nothing.
    void finished();

    struct Installed;

  private:
    explicit ShutdownSignals(std::unique_ptr<Installed> installed);
    std::unique_ptr<Installed> installed_;
};

}  // namespace hostlark::platform
