#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "model/defaults.h"
#include "model/ui_channel.h"
#include "monitor/probe.h"
#include "monitor/schedule.h"

namespace hostlark {

// Runs one probe of a host with its settings; it must not fail and may take up to its time
// limit. Start-up builds it from run_probe; tests hand in their own.
using ProbeFunction = std::function<ProbeResult(const HostConfig& host)>;

// The least time between two probe starts: a pool that finds many hosts due at once starts
// their pings one after another instead of forking them all in the same instant.
inline constexpr std::chrono::milliseconds PROBE_START_GAP{5};

struct ProbePoolSettings {
    std::size_t slots = DEFAULT_PARALLEL;
    std::chrono::milliseconds start_gap = PROBE_START_GAP;
};

// The probe slots' threads.
struct ProbeWorker {
    std::vector<std::thread> slots;
};

// What the UI thread is told of one probe. The one place where a probe's result becomes an
// outcome, so that whatever a probe learns reaches the outcome here.
PingOutcome ping_outcome(std::string name, std::string timestamp, const ProbeResult& result);

// Starts `settings.slots` probe slots (at least one). Each free slot takes the earliest due
// host that no other slot is probing, probes it, writes its next due time back and sends the
// outcome with the generation it was probed for. Nothing when a thread could not be created;
// the stop flag is then given, so that those already started end.
std::optional<ProbeWorker> start_probe_worker(UiSender sender, StopFlag stop_flag,
                                              ProbeSchedule schedule, ProbeFunction probe,
                                              ProbePoolSettings settings = {});

// Gives the stop and wakes the slots: a waiting slot ends at once, a probing one after its
// probe, whose outcome is then dropped. All probe side by side, so the wait for them is one
// probe's time limit at most.
void stop_probe_worker(const StopFlag& stop_flag, ProbeScheduleData& schedule);

// Waits for every slot to end.
void join_probe_worker(ProbeWorker& worker);

}  // namespace hostlark
