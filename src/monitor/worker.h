#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include "model/ui_channel.h"
#include "monitor/schedule.h"

namespace hostlark {

// Starts the probe worker. Nothing when the thread could not be created. Between probes it
// sleeps until the earliest due time, or until the schedule is replaced or it is told to stop.
std::optional<std::thread> start_probe_worker(UiSender sender, StopFlag stop_flag,
                                              ProbeSchedule schedule, std::uint64_t timeout_ms,
                                              std::uint32_t echoes);

// Sets the stop flag and wakes the worker, which ends at once if it was waiting and after its
// probe if it was probing.
void stop_probe_worker(const StopFlag& stop_flag, ProbeScheduleData& schedule);

}  // namespace hostlark
