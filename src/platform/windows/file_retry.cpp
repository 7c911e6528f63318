/*
 * Runs a file operation again while its Win32 error says that another program is in the way, and
 * finishes a half-done replace by moving the replacement with the same loop. Errors travel as
 * plain DWORD codes, so an attempt has to take GetLastError before it makes another system call.
 */
#include "platform/windows/file_retry.h"

#include <algorithm>

namespace hostlark::platform::windows {

bool is_busy_error(DWORD code) {
    switch (code) {
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_ACCESS_DENIED:
        case ERROR_UNABLE_TO_REMOVE_REPLACED:
        case ERROR_USER_MAPPED_FILE:
            return true;
        default:
            return false;
    }
}

bool replace_left_only_the_replacement(DWORD code) {
    return code == ERROR_UNABLE_TO_MOVE_REPLACEMENT || code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
}

DWORD retry_while_busy(std::chrono::milliseconds patience, const std::function<DWORD()>& attempt) {
    using Clock = std::chrono::steady_clock;
    const auto give_up = Clock::now() + patience;
    DWORD wait_ms = 5;
    for (;;) {
        // The clock is looked at only after a try, so even a patience of zero gives one.
        const DWORD code = attempt();
        if (code == ERROR_SUCCESS || !is_busy_error(code)) return code;
        const auto now = Clock::now();
        if (now >= give_up) return code;
        // Rounding up keeps a rest below 1 ms from becoming Sleep(0), which would spin. With 100
        // ms of patience and instant tries, the waits are about 5, 10, 20, 40 and then the
        // remaining 25.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(give_up - now).count();
        ::Sleep(std::min<DWORD>(wait_ms, static_cast<DWORD>(left)));
        wait_ms = std::min<DWORD>(wait_ms * 2, 200);
    }
}

bool durable_move(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::MoveFileExW(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

DWORD finish_failed_replace(DWORD code, const std::filesystem::path& replacement,
                            const std::filesystem::path& target,
                            std::chrono::milliseconds patience) {
    if (!replace_left_only_the_replacement(code)) return code;
    return retry_while_busy(patience, [&]() -> DWORD {
        return durable_move(replacement, target) ? ERROR_SUCCESS : ::GetLastError();
    });
}

}  // namespace hostlark::platform::windows
