/*
 * Builds the user-facing errors for the two ways enable_raw_mode can find a console unusable: an
 * input handle without a console mode, and an output that refuses escape sequences. Both functions
 * work only from the code passed in and leave the console as it is.
 */
#include "platform/windows/console_failures.h"

#include <string>

namespace hostlark::platform::windows {

Error no_console_input(DWORD file_type) {
    // Input redirected from a disk file is FILE_TYPE_DISK, so it gets the general text below,
    // without the winpty advice.
    if (file_type == FILE_TYPE_PIPE)
        return Error(
            "failed to use the console: standard input is a pipe, not a console "
            "(mintty and Git Bash give one); run hostlark in Windows Terminal or a "
            "console window, or through winpty (winpty hostlark)");
    return Error(
        "failed to use the console: standard input is not a console; run hostlark in "
        "Windows Terminal or a console window, with its input not redirected");
}

Error no_escape_sequences(DWORD error) {
    // The caller has already retried without DISABLE_NEWLINE_AUTO_RETURN, so this code concerns
    // the mode without that flag. Only the other branch attaches the system error code.
    if (error == ERROR_INVALID_PARAMETER)
        return Error(
            "failed to use the console: it cannot show colours or move the cursor, as it takes "
            "no escape sequences (the legacy console, or Windows older than 10 version 1511); "
            "turn off \"Use legacy console\" in the window's properties, or use Windows "
            "Terminal");
    // The system's words alone would not say what to do about it.
    return Error(
        "failed to use the console: it cannot show colours or move the cursor, as it "
        "refused escape sequences (" +
            describe_error(error) +
            "); use Windows Terminal, or a console of Windows 10 version 1511 or later",
        std::error_code(static_cast<int>(error), std::system_category()));
}

}  // namespace hostlark::platform::windows
