#include <string>

#include "platform/process.h"

namespace hostlark::platform {

// Windows ping: one echo request ("-n 1"), time-out in milliseconds ("-w").
std::vector<std::string> ping_arguments(std::string_view host, std::uint64_t timeout_ms) {
    return {"-n", "1", "-w", std::to_string(timeout_ms), std::string(host)};
}

}  // namespace hostlark::platform
