#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"
#include "platform/rw_lock.h"

namespace hostlark {

using MonotonicClock = std::chrono::steady_clock;

struct ScheduleEntry {
    std::string name;
    MonotonicClock::time_point next_due;
    std::uint64_t interval_m = 0;
};

// What the probe worker sleeps on until the next host is due: a replaced list or a stop
// request counts one change and wakes it, so that it looks at the list again at once.
struct ScheduleWake {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t changes = 0;
    // How often the worker has gone to sleep here. It counts under `mutex` and gives that up
    // only by waiting, so whoever sees the count change knows the worker waits for a change.
    std::uint64_t sleeps = 0;
};

// Shared between the UI thread (replaces the whole list) and the probe worker (moves one
// entry's due time after each probe).
struct ProbeScheduleData {
    platform::RwLock lock;
    std::vector<ScheduleEntry> entries;
    ScheduleWake wake;
};
using ProbeSchedule = std::shared_ptr<ProbeScheduleData>;

// SipHash-1-3 with a zero key over `bytes`.
std::uint64_t siphash13(std::string_view bytes);

// A fixed delay in whole seconds (0 to 29) for each host, the same in every run.
std::uint64_t probe_offset(std::string_view name, std::uint64_t interval_s);

// `t` + `seconds`, or the clock's end of time when that would not fit.
MonotonicClock::time_point saturating_add(MonotonicClock::time_point t, std::uint64_t seconds);

// interval_m × 60 without overflow (saturates).
std::uint64_t interval_seconds(std::uint64_t interval_m);

std::vector<ScheduleEntry> build_schedule(const std::vector<HostConfig>& hosts,
                                          MonotonicClock::time_point now);
ProbeSchedule make_schedule(const std::vector<HostConfig>& hosts, MonotonicClock::time_point now);
// Puts a new list in place and wakes the worker.
void replace_schedule(ProbeScheduleData& schedule, const std::vector<HostConfig>& hosts);

// Counts one change and wakes the worker.
void notify_schedule_changed(ProbeScheduleData& schedule);

}  // namespace hostlark
