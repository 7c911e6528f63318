#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/defaults.h"
#include "model/records.h"
#include "monitor/probe.h"
#include "monitor/worker.h"

namespace hostlark {

struct ProbeRoundsSettings {
    std::uint32_t rounds = 1;
    std::size_t slots = DEFAULT_PARALLEL;
    std::chrono::milliseconds start_gap = PROBE_START_GAP;
};

// Probes every host `rounds` times and waits for all of it, by the pool's rules: at most
// `slots` probes at once, never one host twice at once, starts at least `start_gap` apart. A
// host's next round starts after its last one ended, and the hosts with the fewest rounds done
// go first, so that one host's probes spread over the run. The results are in host order, each
// host's in the order its probes ran. Nothing when a thread could not be started (those that
// were end after their probe running then).
std::optional<std::vector<std::vector<ProbeResult>>> probe_rounds(std::span<const HostConfig> hosts,
                                                                  const ProbeFunction& probe,
                                                                  ProbeRoundsSettings settings);

}  // namespace hostlark
