#include "platform/environment.h"

#include <cstdlib>

namespace hostlark::platform {

std::optional<std::string> environment_variable(const char* name) {
    // An unset and an empty variable mean the same: nothing to go by.
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

TerminalEnvironment terminal_environment() {
    TerminalEnvironment env;
    env.no_color = environment_variable("NO_COLOR");
    env.colorterm = environment_variable("COLORTERM");
    env.term = environment_variable("TERM");
    env.wt_session = environment_variable("WT_SESSION");
    return env;
}

}  // namespace hostlark::platform
