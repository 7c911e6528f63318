#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hostlark {

// The most a probe keeps of each of ping's output streams; one echo reply is a few hundred
// bytes, and a child that writes without end must not fill the memory.
inline constexpr std::size_t PROBE_OUTPUT_LIMIT = 64 * 1024;

// How long a probe may run past its time-out before its ping is killed and the host counted
// down: a name lookup that hangs must not stall every probe behind it, nor quitting.
inline constexpr std::chrono::seconds PROBE_GRACE{5};

// The time limit of one probe's ping run, from its start to its end. Each further echo adds
// its time-out and a second: Windows ping sends one request a second and waits for each reply
// in turn, iputils sends them 0.2 s apart and then waits at most twice the time-out.
std::chrono::milliseconds probe_time_limit(std::uint64_t timeout_ms, std::uint32_t echoes = 1);

struct ProbeResult {
    bool up = false;
    double latency_ms = 0;  // the median of the replies' times
    std::uint32_t sent = 1;
    std::uint32_t received = 0;
    std::vector<double> reply_times_ms = {};  // each reply's time that ping gave, in arrival order
};

// Whether `host` is handed to ping at all: a name ping would misread (taken for an option, or
// cut at a NUL byte) or longer than any DNS name never is, and its probe is down at once.
bool ping_may_take(std::string_view host);

// Runs the system's ping once for `host` with `echoes` echo requests (at least one). Up when
// it ended with exit code 0 and printed an echo reply on its standard output (see
// read_ping_replies); the latency is the median of the replies' times. Of the reply lines at
// most one per request counts, the first ones. Sent is what ping says it sent when it says so,
// else what it was asked to. Never fails: anything that goes wrong is down with every echo
// lost. A name that ping would misread (taken for an option, or cut at a NUL byte) is never
// handed to it. A reply time longer than the probe's time limit cannot have been measured by
// this ping and reads as none.
ProbeResult run_probe(std::string_view host, std::uint64_t timeout_ms, std::uint32_t echoes = 1);

// The same with another program in ping's place, named by its path or looked up as "ping" is.
// Windows looks in the system folder before PATH, so that only a path can name a stand-in.
ProbeResult run_probe(std::string_view host, std::uint64_t timeout_ms, std::uint32_t echoes,
                      const std::string& ping_program);
ProbeResult run_probe(std::string_view host, std::uint64_t timeout_ms,
                      const std::string& ping_program);

}  // namespace hostlark
