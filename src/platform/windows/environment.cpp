/*
 * Reads environment variables as UTF-8 and gathers from them, and from the standard output handle,
 * a description of the terminal.
 */
#include "platform/environment.h"

#include "platform/windows/win32.h"

namespace hostlark::platform {

std::optional<std::string> environment_variable(const char* name) {
    const std::wstring wide_name = windows::to_utf16(name);
    const DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size <= 1) return std::nullopt;  // unset, or empty: nothing to go by
    std::wstring value(size, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
    // The first size counts the terminating null and this length does not: "dark" gives 5, then 4.
    // A length of `size` or more means the value grew between the calls.
    if (length == 0 || length >= size) return std::nullopt;
    value.resize(length);
    return windows::to_utf8(value);
}

TerminalEnvironment terminal_environment() {
    TerminalEnvironment env;
    env.no_color = environment_variable("NO_COLOR");
    env.colorterm = environment_variable("COLORTERM");
    env.term = environment_variable("TERM");
    env.wt_session = environment_variable("WT_SESSION");
    env.windows = true;
    DWORD mode = 0;
    // GetConsoleMode fails for a file or a pipe, so redirected output gives false.
    env.windows_console = ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
    return env;
}

}  // namespace hostlark::platform
