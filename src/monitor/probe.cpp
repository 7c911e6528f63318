#include "monitor/probe.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "model/defaults.h"
#include "model/link_quality.h"
#include "monitor/ping_output.h"
#include "platform/process.h"

namespace hostlark {

std::chrono::milliseconds probe_time_limit(std::uint64_t timeout_ms, std::uint32_t echoes) {
    // Beyond about 24 days the limit means "none" anyway; the cap keeps the sum in range.
    constexpr std::uint64_t CAP_MS = INT32_MAX;
    const auto each =
        std::chrono::milliseconds(static_cast<std::int64_t>(std::min(timeout_ms, CAP_MS)));
    const auto further = static_cast<std::int64_t>(std::max<std::uint32_t>(echoes, 1) - 1);
    return each + further * (each + std::chrono::seconds(1)) + PROBE_GRACE;
}

bool ping_may_take(std::string_view host) {
    // An argument ends at its first NUL, so "multi\0zzz" would probe "multi". A name longer
    // than any DNS name names no host.
    return !platform::ping_takes_as_option(host) && host.find('\0') == std::string_view::npos &&
           host.size() <= MAX_HOST_NAME_BYTES;
}

ProbeResult run_probe(std::string_view host, std::uint64_t timeout_ms, std::uint32_t echoes) {
    return run_probe(host, timeout_ms, echoes, "ping");
}

ProbeResult run_probe(std::string_view host, std::uint64_t timeout_ms,
                      const std::string& ping_program) {
    return run_probe(host, timeout_ms, 1, ping_program);
}

ProbeResult run_probe(std::string_view host, std::uint64_t timeout_ms, std::uint32_t echoes,
                      const std::string& ping_program) {
    echoes = std::max<std::uint32_t>(echoes, 1);
    const ProbeResult down{false, 0, echoes, 0, {}};
    if (!ping_may_take(host)) return down;
    const auto limit = probe_time_limit(timeout_ms, echoes);
    auto output =
        platform::run_captured(ping_program, platform::ping_arguments(host, timeout_ms, echoes),
                               limit, PROBE_OUTPUT_LIMIT);
    // Windows ping ends with 0 after an ICMP error too ("Destination host unreachable"): only
    // an echo reply makes a host up.
    if (!output || output->exit_code != 0) return down;
    const PingReplies read = read_ping_replies(output->stdout_bytes);
    if (read.replies.empty()) return down;

    ProbeResult result{true, 0, echoes, 0, {}};
    // A count ping could not have sent is no count of this run's.
    if (read.transmitted && *read.transmitted >= 1 && *read.transmitted <= echoes)
        result.sent = static_cast<std::uint32_t>(*read.transmitted);
    result.received =
        static_cast<std::uint32_t>(std::min<std::size_t>(read.replies.size(), result.sent));
    for (std::size_t i = 0; i < result.received; ++i) {
        const auto& time = read.replies[i];
        if (time && *time <= static_cast<double>(limit.count()))
            result.reply_times_ms.push_back(*time);
    }
    result.latency_ms = median(result.reply_times_ms).value_or(0);
    return result;
}

}  // namespace hostlark
