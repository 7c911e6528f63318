#include "monitor/schedule.h"

#include <algorithm>
#include <mutex>

namespace hostlark {
namespace {

std::uint64_t rotl(std::uint64_t x, int b) {
    return (x << b) | (x >> (64 - b));
}

struct SipState {
    std::uint64_t v0 = 0x736f6d6570736575ULL;
    std::uint64_t v1 = 0x646f72616e646f6dULL;
    std::uint64_t v2 = 0x6c7967656e657261ULL;
    std::uint64_t v3 = 0x7465646279746573ULL;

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

    void compress(std::uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }
};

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
    s.compress(load_le(p + whole, n - whole) | (static_cast<std::uint64_t>(n & 0xff) << 56));
    s.v2 ^= 0xff;
    for (int i = 0; i < 3; ++i)
        s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::uint64_t probe_offset(std::string_view name, std::uint64_t interval_s) {
    // The bytes a hash of a string sees: its UTF-8 followed by one 0xFF terminator.
    std::string bytes(name);
    bytes.push_back('\xff');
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
    const std::uint64_t headroom_s = headroom_ticks / static_cast<std::uint64_t>(Period::den);
    if (seconds > headroom_s) return END;
    return t + std::chrono::duration_cast<MonotonicClock::duration>(
                   std::chrono::seconds(static_cast<std::chrono::seconds::rep>(seconds)));
}

std::uint64_t interval_seconds(std::uint64_t interval_m) {
    if (interval_m > UINT64_MAX / 60) return UINT64_MAX;
    return interval_m * 60;
}

std::vector<ScheduleEntry> build_schedule(const std::vector<HostConfig>& hosts,
                                          MonotonicClock::time_point now) {
    std::vector<ScheduleEntry> entries;
    entries.reserve(hosts.size());
    for (const auto& host : hosts) {
        const auto offset = probe_offset(host.name, interval_seconds(host.interval_m));
        entries.push_back({host.name, saturating_add(now, offset), host.interval_m});
    }
    return entries;
}

ProbeSchedule make_schedule(const std::vector<HostConfig>& hosts, MonotonicClock::time_point now) {
    auto schedule = std::make_shared<ProbeScheduleData>();
    schedule->entries = build_schedule(hosts, now);
    return schedule;
}

void replace_schedule(ProbeScheduleData& schedule, const std::vector<HostConfig>& hosts) {
    {
        std::unique_lock lock(schedule.lock);
        schedule.entries = build_schedule(hosts, MonotonicClock::now());
    }
    notify_schedule_changed(schedule);
}

void notify_schedule_changed(ProbeScheduleData& schedule) {
    {
        std::lock_guard lock(schedule.wake.mutex);
        ++schedule.wake.changes;
    }
    schedule.wake.changed.notify_all();
}

}  // namespace hostlark
