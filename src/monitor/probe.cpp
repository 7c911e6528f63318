#include "monitor/probe.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "model/defaults.h"
#include "platform/process.h"
#include "text/number.h"

namespace hostlark {

namespace {

bool is_digit_or_dot(char c) {
    return (c >= '0' && c <= '9') || c == '.';
}

// \s of the pattern: the ASCII white space a byte-wise engine knows.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

double read_latency(std::string_view out) {
    // The pattern is ASCII, and decoding invalid UTF-8 to U+FFFD never makes or takes an
    // ASCII byte, so the raw bytes hold the same matches as the decoded text. The run of
    // digits and dots is taken whole: what follows it is never a digit or a dot, so giving
    // some back could not make "ms" match.
    for (std::size_t at = out.find("time"); at != std::string_view::npos;
         at = out.find("time", at + 1)) {
        std::size_t pos = at + 4;
        if (pos >= out.size() || (out[pos] != '<' && out[pos] != '=')) continue;
        const std::size_t digits = ++pos;
        while (pos < out.size() && is_digit_or_dot(out[pos]))
            ++pos;
        if (pos == digits) continue;
        const std::string_view capture = out.substr(digits, pos - digits);
        while (pos < out.size() && is_blank(out[pos]))
            ++pos;
        if (out.substr(pos, 2) != "ms") continue;
        // "1.2.3" would read as 1.2 up to the second dot: only a whole capture is a number.
        return parse_f64(capture).value_or(0);
    }
    return 0;
}

std::chrono::milliseconds probe_time_limit(std::uint64_t timeout_ms) {
    // Beyond about 24 days the limit means "none" anyway; the cap keeps the sum in range.
    constexpr std::uint64_t CAP_MS = INT32_MAX;
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::min(timeout_ms, CAP_MS))) +
           PROBE_GRACE;
}

ProbeResult run_probe(std::string_view host, std::uint64_t timeout_ms) {
    // Windows ping has no "--": a name starting with "-" would be read as an option. An
    // argument ends at its first NUL, so "multi\0zzz" would probe "multi". A name longer than
    // any DNS name names no host.
    if ((!host.empty() && host.front() == '-') || host.find('\0') != std::string_view::npos ||
        host.size() > MAX_HOST_NAME_BYTES)
        return {};
    const auto limit = probe_time_limit(timeout_ms);
    auto output = platform::run_captured("ping", platform::ping_arguments(host, timeout_ms), limit,
                                         PROBE_OUTPUT_LIMIT);
    if (!output || output->exit_code != 0) return {};
    const double latency = read_latency(output->stdout_bytes);
    if (!(latency <= static_cast<double>(limit.count()))) return {true, 0};
    return {true, latency};
}

}  // namespace hostlark
