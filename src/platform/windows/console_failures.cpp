#include "platform/windows/console_failures.h"

#include <string>

namespace hostlark::platform::windows {

Error no_console_input(DWORD file_type) {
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
    if (error == ERROR_INVALID_PARAMETER)
        return Error(
            "failed to use the console: it does not understand escape sequences (the "
            "legacy console, or Windows older than 10 version 1511); turn off \"Use "
            "legacy console\" in the window's properties, or use Windows Terminal");
    return Error("failed to enable escape sequences on the console: " + describe_error(error),
                 std::error_code(static_cast<int>(error), std::system_category()));
}

}  // namespace hostlark::platform::windows
