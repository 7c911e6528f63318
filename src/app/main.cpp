#include "app/command_line.h"
#include "app/startup.h"
#include "platform/arguments.h"

#ifdef HOSTLARK_TEST_ENDPOINTS
#include <string>

#include "model/version.h"
#include "platform/environment.h"

namespace {

// Only the test build reads these, and it still speaks nothing but verified https: the base
// must be an https address, and the CA file is trusted beside the system's roots.
hostlark::Endpoint endpoint_from_environment() {
    hostlark::Endpoint endpoint;
    auto base = hostlark::platform::environment_variable("HOSTLARK_API_BASE");
    if (base && base->starts_with("https://")) endpoint.api_base = *base;
    if (auto ca = hostlark::platform::environment_variable("HOSTLARK_CA_FILE"))
        endpoint.extra_ca_file = *ca;
    return endpoint;
}

// HOSTLARK_TEST_VERSION makes the test program pass for another build, so that a release made
// from this same tree can be offered to it and installed over it as an update.
std::string version_from_environment() {
    auto version = hostlark::platform::environment_variable("HOSTLARK_TEST_VERSION");
    return version ? *version : std::string(hostlark::CURRENT_VERSION);
}

}  // namespace

int main(int argc, char** argv) {
    const auto arguments = hostlark::platform::program_arguments(argc, argv);
    return hostlark::run_command_line(hostlark::parse_command_line(arguments),
                                      endpoint_from_environment(), version_from_environment());
}

#else

int main(int argc, char** argv) {
    const auto arguments = hostlark::platform::program_arguments(argc, argv);
    return hostlark::run_command_line(hostlark::parse_command_line(arguments),
                                      hostlark::Endpoint{});
}

#endif
