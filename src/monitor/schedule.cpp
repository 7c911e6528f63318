/*
 * Decides when each host is probed next and which one goes first. Each entry has a fixed phase and
 * comes due on that phase plus whole intervals; next_to_probe picks the earliest entry not being
 * probed, and finish_probe sets its next time and alert state. An entry's generation ties a
 * probe's outcome to the settings it was started with, so a late result cannot change a replaced
 * entry. The functions that work on bare vectors take no lock: with shared data, their caller must
 * hold the schedule's mutex.
 */
#include "monitor/schedule.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace hostlark {
namespace {

// `b` must lie in 1 to 63; at 0 the right shift would be by 64, which is undefined.
std::uint64_t rotl(std::uint64_t x, int b) {
    return (x << b) | (x >> (64 - b));
}

struct SipState {
    std::uint64_t v0 = 0x736f6d6570736575ULL;
    std::uint64_t v1 = 0x646f72616e646f6dULL;
    std::uint64_t v2 = 0x6c7967656e657261ULL;
    std::uint64_t v3 = 0x7465646279746573ULL;

    // The additions wrap on purpose, which unsigned arithmetic allows. Any change to a step or its
    // order changes the hash and so moves hosts to other offsets.
    void round() {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    }

    // Mixes in one 8-byte word with a single round, the "1" of SipHash-1-3. The word goes into v3
    // before the round and into v0 after it.
    void compress(std::uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }
};

// Shifts instead of copying memory, so the result is the same on any byte order: bytes 01 02 give
// 0x0201. `n` may be 0, which gives 0, and at most 8.
std::uint64_t load_le(const unsigned char* p, std::size_t n) {
    std::uint64_t m = 0;
    for (std::size_t i = 0; i < n; ++i)
        m |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return m;
}

}  // namespace

std::uint64_t siphash13(std::string_view bytes) {
    // The key is all zero bytes, so the initial state is the bare constants.
    SipState s;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    const std::size_t whole = n - n % 8;
    for (std::size_t i = 0; i < whole; i += 8)
        s.compress(load_le(p + i, 8));
    // Runs even when no bytes are left over. The tail is at most 7 bytes, leaving the top byte for
    // the length modulo 256, which tells inputs apart that differ only in trailing zero bytes. For
    // 11 bytes, 8 went through the loop and 3 land here.
    s.compress(load_le(p + whole, n - whole) | (static_cast<std::uint64_t>(n & 0xff) << 56));
    s.v2 ^= 0xff;
    for (int i = 0; i < 3; ++i)
        s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// Depends on nothing but name and interval, so a host keeps its offset across restarts while
// different hosts spread out.
std::uint64_t probe_offset(std::string_view name, std::uint64_t interval_s) {
    // The bytes a hash of a string sees: its UTF-8 followed by one 0xFF terminator.
    std::string bytes(name);
    bytes.push_back('\xff');
    // Half the interval, held within 1 to 30: 60 s gives offsets 0 to 29, and an interval of 0
    // gives a spread of 1, so offset 0 and no division by zero.
    const std::uint64_t spread =
        std::min<std::uint64_t>(std::max<std::uint64_t>(interval_s / 2, 1), 30);
    return siphash13(bytes) % spread;
}

MonotonicClock::time_point saturating_add(MonotonicClock::time_point t, std::uint64_t seconds) {
    using Period = MonotonicClock::period;
    static_assert(Period::num == 1, "the clock ticks a whole fraction of a second");
    constexpr auto END = MonotonicClock::time_point::max();
    // Unsigned difference: exact even when `t` lies before the clock's epoch.
    const auto headroom_ticks = static_cast<std::uint64_t>(END.time_since_epoch().count()) -
                                static_cast<std::uint64_t>(t.time_since_epoch().count());
    // Rounded down to whole seconds: with 1.5 s of range left, adding 1 s works and adding 2 s
    // gives END. Passing this check also means `seconds` fits the signed type it is cast to.
    const std::uint64_t headroom_s = headroom_ticks / static_cast<std::uint64_t>(Period::den);
    if (seconds > headroom_s) return END;
    return t + std::chrono::duration_cast<MonotonicClock::duration>(
                   std::chrono::seconds(static_cast<std::chrono::seconds::rep>(seconds)));
}

std::uint64_t interval_seconds(std::uint64_t interval_m) {
    // Stays at the maximum rather than wrapping to a short interval; saturating_add then puts the
    // due time at the clock's end.
    if (interval_m > UINT64_MAX / 60) return UINT64_MAX;
    return interval_m * 60;
}

// Returns the first phase time strictly after `now`, skipping those missed instead of catching up.
// With phase 10 s, interval 60 s and now 135 s, 125 s have elapsed, 120 of them in whole
// intervals, so the last phase time was 130 and the next is 190.
MonotonicClock::time_point next_phase_after(MonotonicClock::time_point phase,
                                            std::uint64_t interval_s,
                                            MonotonicClock::time_point now) {
    // Must come first: the unsigned difference below would be huge if `now` lay before `phase`.
    if (now < phase) return phase;
    // Keeps the remainder below from dividing by zero.
    if (interval_s == 0) return now;
    using Period = MonotonicClock::period;
    constexpr auto TICKS_PER_SECOND = static_cast<std::uint64_t>(Period::den);
    // One interval longer than the clock's whole range: nothing has passed yet.
    if (interval_s > UINT64_MAX / TICKS_PER_SECOND) return saturating_add(phase, interval_s);
    const std::uint64_t interval_ticks = interval_s * TICKS_PER_SECOND;
    const auto elapsed_ticks = static_cast<std::uint64_t>(now.time_since_epoch().count()) -
                               static_cast<std::uint64_t>(phase.time_since_epoch().count());
    // The last phase time at or before `now`, then one interval on.
    const std::uint64_t passed = elapsed_ticks - elapsed_ticks % interval_ticks;
    const auto last = phase + MonotonicClock::duration(static_cast<MonotonicClock::rep>(passed));
    return saturating_add(last, interval_s);
}

// The first probe is due at the phase itself, up to 29 s after `start`. `last_generation` must
// live on between calls, so that no number is given out twice.
std::vector<ScheduleEntry> build_schedule(const std::vector<HostConfig>& hosts,
                                          MonotonicClock::time_point start,
                                          std::uint64_t& last_generation) {
    std::vector<ScheduleEntry> entries;
    entries.reserve(hosts.size());
    for (const auto& host : hosts) {
        const auto phase =
            saturating_add(start, probe_offset(host.name, interval_seconds(host.interval_m)));
        entries.push_back({host, phase, phase, ++last_generation, false});
    }
    return entries;
}

// Needs no lock, as no other thread can know the new object yet.
ProbeSchedule make_schedule(const std::vector<HostConfig>& hosts,
                            MonotonicClock::time_point start) {
    auto schedule = std::make_shared<ProbeScheduleData>();
    schedule->entries = build_schedule(hosts, start, schedule->last_generation);
    return schedule;
}

namespace {

// Whether a host is probed the same way: muting it changes what the user hears, not its probes.
bool same_probe(HostConfig a, const HostConfig& b) {
    // `a` is a copy, so the caller's host keeps its own mute setting.
    a.mute = b.mute;
    return a == b;
}

}  // namespace

// A host probed as before keeps its phase, due time, generation and alert state. A new or changed
// one is due at once under a new generation, which makes finish_probe ignore the outcome of a
// probe begun with the old settings.
std::vector<ScheduleEntry> merge_schedule(std::vector<ScheduleEntry> old,
                                          const std::vector<HostConfig>& hosts,
                                          MonotonicClock::time_point now,
                                          const std::vector<std::string>& in_flight,
                                          std::uint64_t& last_generation) {
    std::unordered_map<std::string, std::size_t> by_name;
    by_name.reserve(old.size());
    for (std::size_t i = 0; i < old.size(); ++i)
        by_name.emplace(old[i].host.name, i);
    // Marks entries already moved from, so a second host of the same name gets a fresh entry
    // instead of an emptied one.
    std::vector<bool> taken(old.size(), false);

    std::vector<ScheduleEntry> entries;
    entries.reserve(hosts.size());
    for (const auto& host : hosts) {
        auto found = by_name.find(host.name);
        if (found != by_name.end() && !taken[found->second] &&
            same_probe(old[found->second].host, host)) {
            taken[found->second] = true;
            entries.push_back(std::move(old[found->second]));
            // The old entry may differ in mute, so the new settings replace it.
            entries.back().host = host;
        } else {
            entries.push_back({host, now, now, ++last_generation, false});
        }
        // Found by name, not carried over: a changed host whose old probe is still running must
        // not get a second one beside it.
        entries.back().probing =
            std::find(in_flight.begin(), in_flight.end(), host.name) != in_flight.end();
    }
    return entries;
}

void replace_schedule(ProbeScheduleData& schedule, const std::vector<HostConfig>& hosts) {
    {
        std::lock_guard lock(schedule.mutex);
        schedule.entries = merge_schedule(std::move(schedule.entries), hosts, MonotonicClock::now(),
                                          schedule.in_flight, schedule.last_generation);
    }
    // Called after the block has released the mutex, because notify_schedule_changed locks it
    // itself.
    notify_schedule_changed(schedule);
}

// The chosen entry may be due in the future, so the caller still has to compare next_due with the
// clock. Empty when there are no entries or all are being probed.
std::optional<std::size_t> next_to_probe(const std::vector<ScheduleEntry>& entries) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].probing) continue;
        // Strictly earlier only: list order breaks ties.
        if (!best || entries[i].next_due < entries[*best].next_due) best = i;
    }
    return best;
}

void finish_probe(std::vector<ScheduleEntry>& entries, std::vector<std::string>& in_flight,
                  const std::string& name, std::uint64_t generation, MonotonicClock::time_point now,
                  const std::optional<Observation>& seen, const AlertSettings& alerts) {
    // Done even if the host has left the list; otherwise merge_schedule would mark it as probing
    // when it is added again.
    if (auto it = std::find(in_flight.begin(), in_flight.end(), name); it != in_flight.end())
        in_flight.erase(it);
    for (auto& entry : entries) {
        if (entry.host.name != name) continue;
        // Cleared before the generation check, since a replaced entry was held back by this same
        // probe.
        entry.probing = false;
        if (entry.generation != generation) return;
        // Counted from the phase, not from the end of this probe, so probe durations never add up
        // to a drift.
        entry.next_due =
            next_phase_after(entry.phase, interval_seconds(entry.host.interval_m), now);
        if (seen) {
            const AlertRules rules = alert_rules(alerts, entry.host);
            entry.alert = judge(entry.alert, *seen, rules).state;
            // A retry can only bring the next probe forward: with the next phase 200 s away a
            // retry after 30 s wins, with it 10 s away the phase stays.
            if (auto retry = retry_after_s(entry.alert, rules))
                entry.next_due = std::min(entry.next_due, saturating_add(now, *retry));
        }
        return;
    }
}

// The lock ends with the call, so the answer holds for that moment only; the schedule may be
// replaced right after.
bool outcome_is_current(ProbeScheduleData& schedule, const std::string& name,
                        std::uint64_t generation) {
    std::lock_guard lock(schedule.mutex);
    return std::any_of(schedule.entries.begin(), schedule.entries.end(), [&](const auto& entry) {
        return entry.host.name == name && entry.generation == generation;
    });
}

// Takes no lock although it changes slots that others reach under the mutex, so the caller must
// hold it. Passing over slots already woken lets two calls in a row wake two different waiters.
void wake_one_slot(ProbeScheduleData& schedule) {
    for (auto& slot : schedule.slot_waits) {
        if (slot->waiting && !slot->woken) {
            slot->woken = true;
            slot->wake.notify_one();
            return;
        }
    }
}

// Wakes every waiting slot, as new entries may be due earlier than the time each is waiting for.
// It locks the mutex, so it must not be called with it held.
void notify_schedule_changed(ProbeScheduleData& schedule) {
    std::lock_guard lock(schedule.mutex);
    for (auto& slot : schedule.slot_waits) {
        if (slot->waiting) {
            slot->woken = true;
            slot->wake.notify_one();
        }
    }
}

}  // namespace hostlark
