#include "monitor/worker.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "monitor/probe.h"
#include "platform/local_time.h"
#include "platform/thread.h"

namespace hostlark {
namespace {

std::optional<ScheduleEntry> earliest_entry(ProbeScheduleData& schedule) {
    std::shared_lock lock(schedule.lock);
    const auto& entries = schedule.entries;
    // min_element keeps the first of equal elements: list order breaks ties.
    auto it = std::min_element(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.next_due < b.next_due;
    });
    if (it == entries.end()) return std::nullopt;
    return *it;
}

void write_back(ProbeScheduleData& schedule, const std::string& name,
                MonotonicClock::time_point next_due) {
    std::unique_lock lock(schedule.lock);
    // The list may have been replaced during the probe; the entry is found again by name.
    for (auto& entry : schedule.entries) {
        if (entry.name == name) {
            entry.next_due = next_due;
            return;
        }
    }
}

std::uint64_t changes_so_far(ScheduleWake& wake) {
    std::lock_guard lock(wake.mutex);
    return wake.changes;
}

// Sleeps until `due` (with nothing due, until woken), or until a change counted after `seen`.
void sleep_until(ScheduleWake& wake, std::uint64_t seen,
                 std::optional<MonotonicClock::time_point> due) {
    std::unique_lock lock(wake.mutex);
    ++wake.sleeps;
    auto changed = [&] { return wake.changes != seen; };
    if (!due || *due == MonotonicClock::time_point::max())
        wake.changed.wait(lock, changed);
    else
        wake.changed.wait_until(lock, *due, changed);
}

void worker_loop(UiSender sender, StopFlag stop_flag, ProbeSchedule schedule,
                 std::uint64_t timeout_ms, std::uint32_t echoes) {
    for (;;) {
        // Read before the flag and the list: a change after this point ends the sleep below.
        const std::uint64_t seen = changes_so_far(schedule->wake);
        if (stop_flag->requested()) return;
        const auto now = MonotonicClock::now();
        auto due = earliest_entry(*schedule);
        if (!due || due->next_due > now) {
            sleep_until(schedule->wake, seen, due ? std::optional(due->next_due) : std::nullopt);
            continue;
        }

        std::string timestamp = platform::local_timestamp_now();
        ProbeResult result = run_probe(due->name, timeout_ms, echoes);
        const auto interval_s = interval_seconds(due->interval_m);
        const auto next_due = saturating_add(saturating_add(MonotonicClock::now(), interval_s),
                                             probe_offset(due->name, interval_s));
        write_back(*schedule, due->name, next_due);

        PingOutcome outcome{std::move(due->name), std::move(timestamp), result.up,
                            result.latency_ms};
        outcome.sent = result.sent;
        outcome.received = result.received;
        outcome.reply_times_ms = std::move(result.reply_times_ms);
        if (!sender.send(msg::Probe{std::move(outcome)})) return;
    }
}

}  // namespace

void stop_probe_worker(const StopFlag& stop_flag, ProbeScheduleData& schedule) {
    stop_flag->request();
    notify_schedule_changed(schedule);
}

std::optional<std::thread> start_probe_worker(UiSender sender, StopFlag stop_flag,
                                              ProbeSchedule schedule, std::uint64_t timeout_ms,
                                              std::uint32_t echoes) {
    return platform::start_thread([sender = std::move(sender), stop_flag = std::move(stop_flag),
                                   schedule = std::move(schedule), timeout_ms, echoes]() mutable {
        worker_loop(std::move(sender), std::move(stop_flag), std::move(schedule), timeout_ms,
                    echoes);
    });
}

}  // namespace hostlark
