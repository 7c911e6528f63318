#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/alert_state.h"
#include "model/records.h"

namespace hostlark {

using MonotonicClock = std::chrono::steady_clock;

// One host's place in the schedule.
struct ScheduleEntry {
    // The settings the host is probed with, as the host list held them when the entry was made.
    HostConfig host;
    // The host's probes fall on this time and every whole interval before and after it, so
    // that an interval means what it says however long a probe took or however late it began.
    MonotonicClock::time_point phase;
    MonotonicClock::time_point next_due;
    // Given anew whenever the host's settings change (or the host comes back after a
    // deletion); an outcome carries the one of the entry it was probed for, so that a probe of
    // the old settings never counts for the new ones.
    std::uint64_t generation = 0;
    // A probe of this name is running: the host is not probed again until it ends.
    bool probing = false;
    // The host as its outcomes judge it, so far as it decides when a failing host is probed
    // again; the screen keeps its own, from the same outcomes.
    AlertState alert = {};
};

// Shared between the UI thread (puts a new host list in place, asks whether an outcome is
// still current) and the probe slots (take the next due host, write back after its probe).
// Everything here is guarded by `mutex`.
struct ProbeScheduleData {
    std::mutex mutex;
    std::vector<ScheduleEntry> entries;
    // The names whose probe runs now. Kept apart from the entries, which a new list replaces,
    // so that a host edited or deleted and added again during its probe is not probed twice
    // at once.
    std::vector<std::string> in_flight;
    std::uint64_t last_generation = 0;
    // No probe starts before this: process starts are spread out instead of coming in a burst.
    MonotonicClock::time_point next_start{};
    // The time the one slot that waits with a deadline wakes at (the end of time when none
    // does); the other idle slots wait without one until something changes, so that a due
    // time wakes one thread, not all of them.
    MonotonicClock::time_point watched_due = MonotonicClock::time_point::max();
    // How each slot of the pool waits, so that a change wakes the slots it concerns and no
    // more. A slot that waits and has not been woken starts nothing until it is woken or its
    // deadline comes.
    struct SlotWait {
        std::condition_variable wake;
        bool waiting = false;
        bool woken = false;
    };
    std::vector<std::unique_ptr<SlotWait>> slot_waits;
    // Set when an outcome found nobody to receive it: every slot ends.
    bool closed = false;
    // How soon a failing host is probed again, and when it counts as confirmed down.
    AlertSettings alerts = {};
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

// The first of `phase` + k × interval (k = 0, 1, 2, …) that is later than `now`: a probe,
// however late it began or long it took, leaves the host due on its next phase time. With
// interval 0 the host is due again at once (`now`). Saturates at the clock's end of time.
MonotonicClock::time_point next_phase_after(MonotonicClock::time_point phase,
                                            std::uint64_t interval_s,
                                            MonotonicClock::time_point now);

// The list at start-up (`start`): each host's first probe at `start` + its offset, and every
// interval after that. Generations are numbered from `last_generation` + 1, which is left at
// the last one given.
std::vector<ScheduleEntry> build_schedule(const std::vector<HostConfig>& hosts,
                                          MonotonicClock::time_point start,
                                          std::uint64_t& last_generation);
ProbeSchedule make_schedule(const std::vector<HostConfig>& hosts, MonotonicClock::time_point start);

// The list after a change of the host list at `now`, in the new list's order. A host whose
// settings are unchanged (its mute aside, which no probe reads) keeps its entry, times and
// generation; a new or changed one is due at `now` with its phase there and a new generation. Hosts
// no longer listed are dropped, and with them their due probes. An entry is marked probing when its
// name is in `in_flight`.
std::vector<ScheduleEntry> merge_schedule(std::vector<ScheduleEntry> old,
                                          const std::vector<HostConfig>& hosts,
                                          MonotonicClock::time_point now,
                                          const std::vector<std::string>& in_flight,
                                          std::uint64_t& last_generation);

// Puts the list for `hosts` in place (merge_schedule at the present time) and wakes the slots.
void replace_schedule(ProbeScheduleData& schedule, const std::vector<HostConfig>& hosts);

// The entry the next probe is for: the earliest due of those not being probed, the first in
// the list on a tie. Nothing when every entry is being probed or there is none.
std::optional<std::size_t> next_to_probe(const std::vector<ScheduleEntry>& entries);

// The bookkeeping of a probe's end at `now`, under the schedule's lock: the name leaves
// `in_flight` and its entry, if any, is no longer probing; the entry takes its next phase time
// as due only when it is still the one probed (same generation), so that an edited host keeps
// the immediate probe its edit gave it.
// With `seen`, the probe's outcome, the entry's judgement takes it, and a host that fails but
// is not confirmed down yet is due again after the retry time when that comes sooner.
void finish_probe(std::vector<ScheduleEntry>& entries, std::vector<std::string>& in_flight,
                  const std::string& name, std::uint64_t generation, MonotonicClock::time_point now,
                  const std::optional<Observation>& seen = {}, const AlertSettings& alerts = {});

// Whether an outcome of `name` probed for `generation` is still for the host's settings now;
// false for a host deleted or changed since its probe began.
bool outcome_is_current(ProbeScheduleData& schedule, const std::string& name,
                        std::uint64_t generation);

// Wakes one waiting slot that has not been woken yet, if any (the caller holds the lock).
void wake_one_slot(ProbeScheduleData& schedule);

// Wakes every waiting slot, so that each looks at the list and the stop request again.
void notify_schedule_changed(ProbeScheduleData& schedule);

}  // namespace hostlark
