#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hostlark::platform {

struct ProcessOutput {
    int exit_code = -1;  // -1 also when the child was ended by a signal
    std::string stdout_bytes;
    std::string stderr_bytes;
};

// Runs `program` (looked up on PATH) with `args`, standard input from the null device,
// standard output and standard error captured. Waits until it has ended and both pipes are
// drained. Nothing when it could not be started or waited for, and nothing when it is still
// running after `time_limit`: it is then killed (with anything it started) and reaped. Of
// each stream the first `output_limit` bytes are kept; the rest is read and dropped, so that
// the child is never blocked by a full pipe.
std::optional<ProcessOutput> run_captured(
    const std::string& program, const std::vector<std::string>& args,
    std::optional<std::chrono::milliseconds> time_limit = std::nullopt,
    std::size_t output_limit = static_cast<std::size_t>(-1));

// Whether the system's ping would take `host` for an option rather than the name to ping:
// a leading "-" (Windows ping has no "--" to end its options, and both systems refuse the
// same names), and on Windows a leading "/" too.
bool ping_takes_as_option(std::string_view host);

// The argument list of the system's ping for `echoes` echo requests (at least one) to `host`,
// each waiting for its reply up to the time-out, brought within what the system's ping accepts.
// One request is asked for in the same words as before there could be more.
std::vector<std::string> ping_arguments(std::string_view host, std::uint64_t timeout_ms,
                                        std::uint32_t echoes = 1);

}  // namespace hostlark::platform
