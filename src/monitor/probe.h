#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hostlark {

// Read by a plain left-to-right scan, not a regular-expression engine: the engine's
// backtracking recursed once per character of a long run and overflowed the stack.
inline constexpr std::string_view LATENCY_PATTERN = R"(time[<=]([\d.]+)\s*ms)";

// The most a probe keeps of each of ping's output streams; one echo reply is a few hundred
// bytes, and a child that writes without end must not fill the memory.
inline constexpr std::size_t PROBE_OUTPUT_LIMIT = 64 * 1024;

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
// from its standard output. Never fails: anything that goes wrong is (down, 0). A name that
// ping would misread (a leading "-", a NUL byte that would end it early) is never handed to
// it. A latency longer than the probe's time limit cannot have been measured by this ping
// and reads as none.
ProbeResult run_probe(std::string_view host, std::uint64_t timeout_ms);

// The number of the first match of LATENCY_PATTERN in ping's standard output; 0 when there is
// no match or the capture is not a number.
double read_latency(std::string_view stdout_bytes);

}  // namespace hostlark
