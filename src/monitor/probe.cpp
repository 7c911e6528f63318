#include "monitor/probe.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/process.h"
#include "text/number.h"
#include "text/utf8.h"

namespace hostlark {

std::regex compile_latency_pattern() {
    return std::regex(LATENCY_PATTERN, std::regex::ECMAScript | std::regex::optimize);
}

double read_latency(std::string_view stdout_bytes, const std::regex& pattern) {
    const std::string text = to_valid_utf8(stdout_bytes);
    std::smatch match;
    if (!std::regex_search(text, match, pattern)) return 0;
    // "1.2.3" would read as 1.2 up to the second dot: only a whole capture is a number.
    return parse_f64(match[1].str()).value_or(0);
}

std::chrono::milliseconds probe_time_limit(std::uint64_t timeout_ms) {
    // Beyond about 24 days the limit means "none" anyway; the cap keeps the sum in range.
    constexpr std::uint64_t CAP_MS = INT32_MAX;
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::min(timeout_ms, CAP_MS))) +
           PROBE_GRACE;
}

ProbeResult run_probe(std::string_view host, std::uint64_t timeout_ms, const std::regex& pattern) {
    // Windows ping has no "--": a name starting with "-" would be read as an option.
    if (!host.empty() && host.front() == '-') return {};
    auto output = platform::run_captured("ping", platform::ping_arguments(host, timeout_ms),
                                         probe_time_limit(timeout_ms));
    if (!output || output->exit_code != 0) return {};
    return {true, read_latency(output->stdout_bytes, pattern)};
}

}  // namespace hostlark
