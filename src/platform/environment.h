#pragma once

#include <optional>
#include <string>

namespace hostlark::platform {

// The value of an environment variable as UTF-8; nothing when it is unset or empty.
std::optional<std::string> environment_variable(const char* name);

// What the environment says of the terminal the program runs in, for choosing how many
// colours to send it. Unset and empty variables are both nothing.
struct TerminalEnvironment {
    std::optional<std::string> no_color;    // NO_COLOR
    std::optional<std::string> colorterm;   // COLORTERM
    std::optional<std::string> term;        // TERM
    std::optional<std::string> wt_session;  // WT_SESSION, set by Windows Terminal
    // Windows, where TERM is usually unset and says nothing.
    bool windows = false;
    // The output is a Windows console. The program turns on its escape-sequence processing
    // when it takes the console (or stops, saying why it cannot), and such a console shows
    // 24-bit colour.
    bool windows_console = false;
};

TerminalEnvironment terminal_environment();

}  // namespace hostlark::platform
