/*
 * Runs a pool of threads over one shared schedule. Each slot picks a host under the schedule's
 * mutex, probes it with the mutex released, books the result under the mutex again and then sends
 * it through its UiSender. Idle slots sleep on wait records of their own and look at the whole
 * schedule afresh after every wake-up. A stop request or a failed send ends the pool;
 * join_probe_worker only waits, so the stop has to come first.
 */
#include "monitor/worker.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>

#include "model/link_quality.h"
#include "platform/local_time.h"
#include "platform/thread.h"

namespace hostlark {
namespace {

struct Slot {
    ProbeScheduleData::SlotWait* wait;
    UiSender sender;
    StopFlag stop;
    ProbeSchedule schedule;
    ProbeFunction probe;
    std::chrono::milliseconds start_gap;
};

// Waits under `lock` until woken, or until `deadline` when one is given.
void wait_for_change(ProbeScheduleData::SlotWait& me, std::unique_lock<std::mutex>& lock,
                     std::optional<MonotonicClock::time_point> deadline) {
    // Both flags change under the schedule's mutex. Clearing `woken` keeps a wake-up left from an
    // earlier wait from ending this one, and testing it sends a spurious wake-up back to sleep.
    me.waiting = true;
    me.woken = false;
    if (deadline)
        me.wake.wait_until(lock, *deadline, [&] { return me.woken; });
    else
        me.wake.wait(lock, [&] { return me.woken; });
    me.waiting = false;
}

void slot_loop(Slot slot) {
    ProbeScheduleData& s = *slot.schedule;
    // A stop given by anyone, not only through stop_probe_worker, wakes the waiting slots.
    const auto watch = slot.stop->watch([&s] { notify_schedule_changed(s); });
    // Declared after `watch`, so on every way out the mutex is released before the watch is
    // destroyed.
    std::unique_lock lock(s.mutex);
    while (!slot.stop->requested() && !s.closed) {
        const auto pick = next_to_probe(s.entries);
        if (!pick) {
            wait_for_change(*slot.wait, lock, std::nullopt);
            continue;
        }
        const auto now = MonotonicClock::now();
        // The later of the host's own due time and the pool's next permitted start: a host due at
        // 100 ms while next_start is 150 ms starts at 150 ms.
        const auto start_at = std::max(s.entries[*pick].next_due, s.next_start);
        if (start_at > now) {
            // One idle slot watches the clock for the next start; the others sleep until a
            // change, so that a due time wakes one thread.
            if (start_at < s.watched_due) {
                s.watched_due = start_at;
                wait_for_change(*slot.wait, lock, start_at);
                // Cleared only while it is still this slot's time. If this slot watches 500 ms and
                // another has since put 300 ms there, the 300 stays.
                if (s.watched_due == start_at) s.watched_due = MonotonicClock::time_point::max();
            } else {
                wait_for_change(*slot.wait, lock, std::nullopt);
            }
            continue;
        }

        ScheduleEntry& entry = s.entries[*pick];
        // These marks and the new next_start are set before the mutex is released, so the next
        // slot to look finds them.
        entry.probing = true;
        s.in_flight.push_back(entry.host.name);
        // Counted from the actual start: with a gap of 50 ms, a probe due at 100 ms but begun at
        // 130 ms puts the next start at 180 ms.
        s.next_start = now + slot.start_gap;
        // The schedule may be replaced while the mutex is free, which would leave `entry`
        // dangling, so the probe uses copies.
        const HostConfig host = entry.host;
        const std::uint64_t generation = entry.generation;
        // The next due host needs a watcher, and this slot is busy now.
        wake_one_slot(s);
        lock.unlock();

        // Taken before the probe, whereas the time in `seen` is taken after it.
        std::string timestamp = platform::local_timestamp_now();
        const ProbeResult result = slot.probe(host);

        PingOutcome outcome = ping_outcome(host.name, std::move(timestamp), result);
        const Observation seen{std::chrono::duration_cast<std::chrono::seconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count(),
                               probe_sample(outcome)};
        lock.lock();
        finish_probe(s.entries, s.in_flight, host.name, generation, MonotonicClock::now(), seen,
                     s.alerts);
        // Quitting drops what was still being probed: nobody would apply it.
        if (slot.stop->requested() || s.closed) break;
        lock.unlock();
        // Sent without the mutex, so that other slots can go on picking and booking meanwhile.
        const bool sent = slot.sender.send(msg::Probe{std::move(outcome), generation});
        if (!sent) {
            // Nobody receives any more: the whole pool ends.
            {
                std::lock_guard closing(s.mutex);
                s.closed = true;
            }
            notify_schedule_changed(s);
            return;
        }
        lock.lock();
    }
}

}  // namespace

PingOutcome ping_outcome(std::string name, std::string timestamp, const ProbeResult& result) {
    PingOutcome outcome{std::move(name), std::move(timestamp), result.up, result.latency_ms};
    outcome.sent = result.sent;
    outcome.received = result.received;
    outcome.reply_times_ms = result.reply_times_ms;
    return outcome;
}

void stop_probe_worker(const StopFlag& stop_flag, ProbeScheduleData& schedule) {
    // The flag goes up before the wake-up, so a woken slot finds it set and leaves its loop.
    stop_flag->request();
    notify_schedule_changed(schedule);
}

void join_probe_worker(ProbeWorker& worker) {
    for (auto& thread : worker.slots)
        if (thread.joinable()) thread.join();
}

std::optional<ProbeWorker> start_probe_worker(UiSender sender, StopFlag stop_flag,
                                              ProbeSchedule schedule, ProbeFunction probe,
                                              ProbePoolSettings settings) {
    ProbeWorker worker;
    const std::size_t slots = std::max<std::size_t>(settings.slots, 1);
    worker.slots.reserve(slots);
    for (std::size_t i = 0; i < slots; ++i) {
        ProbeScheduleData::SlotWait* wait = nullptr;
        {
            std::lock_guard lock(schedule->mutex);
            // Held by pointer, so the address given to the slot stays valid when the vector grows.
            schedule->slot_waits.push_back(std::make_unique<ProbeScheduleData::SlotWait>());
            wait = schedule->slot_waits.back().get();
        }
        auto thread = platform::start_thread(
            [slot = Slot{wait, sender, stop_flag, schedule, probe, settings.start_gap}]() mutable {
                slot_loop(std::move(slot));
            });
        // All or nothing: if the third of four threads fails to start, the first two are stopped
        // and joined, and the stop flag stays requested.
        if (!thread) {
            stop_probe_worker(stop_flag, *schedule);
            join_probe_worker(worker);
            return std::nullopt;
        }
        worker.slots.push_back(std::move(*thread));
    }
    return worker;
}

}  // namespace hostlark
