#pragma once

#include <chrono>
#include <cstdint>
#include <regex>
#include <string_view>

namespace hostlark {

inline constexpr const char* LATENCY_PATTERN = R"(time[<=]([\d.]+)\s*ms)";

// The compiled LATENCY_PATTERN.
std::regex compile_latency_pattern();

// How long a probe may run past its time-out before its ping is killed and the host counted
// down: a name lookup that hangs must not stall every probe behind it, nor quitting.
inline constexpr std::chrono::seconds PROBE_GRACE{5};

// The time limit of one probe's ping run.
std::chrono::milliseconds probe_time_limit(std::uint64_t timeout_ms);

struct ProbeResult {
    bool up = false;
    double latency_ms = 0;
};

// Runs the system's ping once for `host` and reads up/down from its exit code and the latency
// from its standard output. Never fails: anything that goes wrong is (down, 0).
ProbeResult run_probe(std::string_view host, std::uint64_t timeout_ms, const std::regex& pattern);

// The latency read from ping's standard output (invalid UTF-8 replaced first); 0 when there is
// no match or the capture is not a number.
double read_latency(std::string_view stdout_bytes, const std::regex& pattern);

}  // namespace hostlark
