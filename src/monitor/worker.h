#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include "model/ui_channel.h"
#include "monitor/schedule.h"

namespace hostlark {

// Starts the probe worker. Nothing when the thread could not be created.
std::optional<std::thread> start_probe_worker(UiSender sender, StopFlag stop_flag,
                                              ProbeSchedule schedule, std::uint64_t timeout_ms);

}  // namespace hostlark
