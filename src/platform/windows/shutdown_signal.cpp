/*
 * Turns console control events into a stop request that the main thread can see. The handler
 * records the first event and sets the wake event, which ends a wait in wait_wake_event; the main
 * thread then asks requested and reason, and calls finished once its work is written, which
 * releases a handler held by a close, log-off or shut-down. The handler and the installed object
 * meet in namespace-level atomics, so there is room for one installed object at a time.
 */
#include "platform/shutdown_signal.h"

#include <algorithm>
#include <atomic>

#include "platform/windows/wake_event.h"

namespace hostlark::platform {
namespace {

// The console calls its handler on a thread of its own, which reaches nothing but these.
std::atomic<DWORD> received_event{MAXDWORD};
std::atomic<HANDLE> wake_handle{nullptr};
std::atomic<HANDLE> finished_handle{nullptr};

// After the handler returns from a close, log-off or shut-down, the system ends the process:
// it waits a little for the main thread to write what it has. The system gives up after
// about five seconds in any case.
constexpr DWORD FINISH_WAIT_MS = 4000;

BOOL WINAPI note_stop(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            break;
        default:
            return FALSE;
    }
    // The first event wins, as the exchange succeeds only while no event is recorded: a Ctrl+C
    // followed by a close still reads "Ctrl+C". Zero could not mark "none", since CTRL_C_EVENT is
    // 0. Recording comes before SetEvent, so that the thread it wakes finds requested() true.
    DWORD none = MAXDWORD;
    received_event.compare_exchange_strong(none, event);
    if (HANDLE wake = wake_handle.load()) ::SetEvent(wake);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        if (HANDLE finished = finished_handle.load())
            ::WaitForSingleObject(finished, FINISH_WAIT_MS);
    // TRUE keeps the default handler, which would end the process at once on Ctrl+C, from running.
    return TRUE;
}

}  // namespace

bool wait_wake_event(WakeEventObject& event, std::chrono::milliseconds timeout) {
    // MAXDWORD is INFINITE to the wait, so the longest timeout stops one short of it; a negative
    // one becomes 0 and only polls.
    const auto ms = static_cast<DWORD>(std::clamp<std::int64_t>(timeout.count(), 0, MAXDWORD - 1));
    if (::WaitForSingleObject(event.event.get(), ms) != WAIT_OBJECT_0) return false;
    ::ResetEvent(event.event.get());
    return true;
}

struct ShutdownSignals::Installed {
    windows::UniqueHandle finished;
};

Result<ShutdownSignals> ShutdownSignals::install(WakeEventObject& wake) {
    auto installed = std::make_unique<Installed>();
    // Manual-reset, so a finished() that comes before the handler's wait still releases it.
    installed->finished = windows::UniqueHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!installed->finished) return fail(windows::last_error("failed to catch the stop signals"));
    // All of this is set before the handler is registered, since an event can arrive from that
    // moment on.
    received_event.store(MAXDWORD);
    wake_handle.store(wake.event.get());
    finished_handle.store(installed->finished.get());
    if (!::SetConsoleCtrlHandler(note_stop, TRUE)) {
        wake_handle.store(nullptr);
        finished_handle.store(nullptr);
        return fail(windows::last_error("failed to catch the stop signals"));
    }
    return ShutdownSignals(std::move(installed));
}

ShutdownSignals::ShutdownSignals(std::unique_ptr<Installed> installed)
    : installed_(std::move(installed)) {}

ShutdownSignals::ShutdownSignals(ShutdownSignals&& other) noexcept = default;

ShutdownSignals::~ShutdownSignals() {
    // A moved-from object must leave the handler and the shared handles to the object that took
    // them over.
    if (!installed_) return;
    finished();
    ::SetConsoleCtrlHandler(note_stop, FALSE);
    wake_handle.store(nullptr);
    finished_handle.store(nullptr);
}

bool ShutdownSignals::requested() const {
    return received_event.load() != MAXDWORD;
}

const char* ShutdownSignals::reason() const {
    switch (received_event.load()) {
        case CTRL_C_EVENT:
            return "Ctrl+C";
        case CTRL_BREAK_EVENT:
            return "Ctrl+Break";
        case CTRL_CLOSE_EVENT:
            return "console closed";
        case CTRL_LOGOFF_EVENT:
            return "log-off";
        case CTRL_SHUTDOWN_EVENT:
            return "shut-down";
        default:
            return "";
    }
}

void ShutdownSignals::finished() {
    if (installed_ && installed_->finished) ::SetEvent(installed_->finished.get());
}

}  // namespace hostlark::platform
