#include "platform/environment.h"

#include <cstdlib>

namespace hostlark::platform {

std::optional<std::string> environment_variable(const char* name) {
    // An unset and an empty variable mean the same: nothing to go by.
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

}  // namespace hostlark::platform
