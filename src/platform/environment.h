#pragma once

#include <optional>
#include <string>

namespace hostlark::platform {

// The value of an environment variable as UTF-8; nothing when it is unset or empty.
std::optional<std::string> environment_variable(const char* name);

}  // namespace hostlark::platform
