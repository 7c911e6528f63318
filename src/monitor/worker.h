#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include "monitor/schedule.h"
#include "monitor/ui_channel.h"

namespace hostlark {

using StopFlag = std::shared_ptr<std::atomic<bool>>;

// Starts the probe worker. Nothing when the thread could not be created.
std::optional<std::thread> start_probe_worker(UiSender sender, StopFlag stop_flag,
                                              ProbeSchedule schedule, std::uint64_t timeout_ms);

}  // namespace hostlark
