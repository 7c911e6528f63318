#include "monitor/probe.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "model/defaults.h"
#include "monitor/ping_output.h"
#include "platform/process.h"

namespace hostlark {

std::chrono::milliseconds probe_time_limit(std::uint64_t timeout_ms) {
    // Beyond about 24 days the limit means "none" anyway; the cap keeps the sum in range.
    constexpr std::uint64_t CAP_MS = INT32_MAX;
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::min(timeout_ms, CAP_MS))) +
           PROBE_GRACE;
}

ProbeResult run_probe(std::string_view host, std::uint64_t timeout_ms) {
    return run_probe(host, timeout_ms, "ping");
}

ProbeResult run_probe(std::string_view host, std::uint64_t timeout_ms,
                      const std::string& ping_program) {
    // An argument ends at its first NUL, so "multi\0zzz" would probe "multi". A name longer
    // than any DNS name names no host.
    if (platform::ping_takes_as_option(host) || host.find('\0') != std::string_view::npos ||
        host.size() > MAX_HOST_NAME_BYTES)
        return {};
    const auto limit = probe_time_limit(timeout_ms);
    auto output = platform::run_captured(ping_program, platform::ping_arguments(host, timeout_ms),
                                         limit, PROBE_OUTPUT_LIMIT);
    // Windows ping ends with 0 after an ICMP error too ("Destination host unreachable"): only
    // an echo reply makes a host up.
    if (!output || output->exit_code != 0) return {};
    const PingReply reply = read_ping_output(output->stdout_bytes);
    if (!reply.replied) return {};
    if (!(reply.latency_ms <= static_cast<double>(limit.count()))) return {true, 0};
    return {true, reply.latency_ms};
}

}  // namespace hostlark
