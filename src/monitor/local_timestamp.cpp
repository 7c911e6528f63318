/*
 * Turns log timestamps into civil seconds, and those into instants on the local clock. A query
 * looks up the rule of its civil hour: with one offset around the hour a subtraction answers it,
 * otherwise each nearby offset is tried and kept only if the resulting instant shows the wanted
 * time. Rules and offset samples are cached on first use without a lock, so one resolver must not
 * serve two threads at once.
 */
#include "monitor/local_timestamp.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/local_time.h"

namespace hostlark {
namespace {

constexpr long long DAY_S = 86'400;
constexpr long long HOUR_S = 3'600;

struct LocalView {
    long long civil;
    long long offset;
};

LocalView local_view(long long instant) {
    const auto clock = platform::local_clock(instant);
    // Without a local clock reading the instant is taken as UTC.
    if (!clock) return {instant, 0};
    return {civil_seconds(clock->year, clock->month, clock->day, clock->hour, clock->minute,
                          clock->second),
            static_cast<long long>(clock->utc_offset_s)};
}

bool maps_back(long long instant, long long civil) {
    return local_view(instant).civil == civil;
}

// Rounds down where `/` rounds toward zero: for -1 and 3600 the quotient 0 becomes -1, so times
// before 1970 land in the hour that holds them.
long long floor_div(long long a, long long b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// Offsets are sampled on a fixed grid so that neighbouring hours share their samples.
constexpr long long SAMPLE_STEP_S = 3 * HOUR_S;

}  // namespace

long long civil_seconds(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    const auto days = std::chrono::sys_days(std::chrono::year_month_day(
        std::chrono::year(y), std::chrono::month(mo), std::chrono::day(d)));
    return static_cast<long long>(days.time_since_epoch().count()) * DAY_S + h * HOUR_S + mi * 60 +
           s;
}

std::optional<long long> parse_log_timestamp(std::string_view t) {
    if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' ||
        t[16] != ':')
        return std::nullopt;
    auto number = [&](std::size_t pos, std::size_t len) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = pos; i < pos + len; ++i) {
            if (t[i] < '0' || t[i] > '9') return std::nullopt;
            value = value * 10 + (t[i] - '0');
        }
        return value;
    };
    auto y = number(0, 4), mo = number(5, 2), d = number(8, 2);
    auto h = number(11, 2), mi = number(14, 2), s = number(17, 2);
    if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
    const std::chrono::year_month_day date(std::chrono::year(*y),
                                           std::chrono::month(static_cast<unsigned>(*mo)),
                                           std::chrono::day(static_cast<unsigned>(*d)));
    // `ok()` refuses dates such as 2023-02-29; a leap second's 60 is refused as well.
    if (!date.ok() || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
    return civil_seconds(*y, static_cast<unsigned>(*mo), static_cast<unsigned>(*d), *h, *mi, *s);
}

std::optional<long long> LocalTimeResolver::instant(long long civil) {
    const HourRule& rule = rule_of(civil);
    if (const auto* uniform = std::get_if<local_rule::Uniform>(&rule))
        return civil - uniform->offset;
    std::optional<long long> found;
    for (long long offset : std::get<local_rule::Mixed>(rule).offsets) {
        if (!maps_back(civil - offset, civil)) continue;
        // A second match means the clock showed this time twice, so no single instant can be
        // named.
        if (found) return std::nullopt;
        found = civil - offset;
    }
    return found;
}

std::vector<long long> LocalTimeResolver::instants(long long civil) {
    const HourRule& rule = rule_of(civil);
    if (const auto* uniform = std::get_if<local_rule::Uniform>(&rule))
        return {civil - uniform->offset};
    std::vector<long long> found;
    for (long long offset : std::get<local_rule::Mixed>(rule).offsets)
        if (maps_back(civil - offset, civil)) found.push_back(civil - offset);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

long long LocalTimeResolver::instant_before_jump(long long civil) {
    const HourRule& rule = rule_of(civil);
    if (const auto* uniform = std::get_if<local_rule::Uniform>(&rule))
        return civil - uniform->offset;
    // Read with the largest offset nearby, the time falls before the jump; the offset in
    // effect there is the one the clock had.
    const auto& offsets = std::get<local_rule::Mixed>(rule).offsets;
    // Say the offset goes from 3600 to 7200 at instant 3600, so that civil 7200 to 10799 is
    // skipped. For 9000, 9000 - 7200 = 1800 lies before the jump, where the offset is 3600, and
    // the result is 5400.
    const long long largest = *std::max_element(offsets.begin(), offsets.end());
    return civil - local_view(civil - largest).offset;
}

long long LocalTimeResolver::instant_near(long long civil, long long near) {
    const auto all = instants(civil);
    if (all.empty()) return instant_before_jump(civil);
    // With instants 1800 and 5400 and `near` 5000 the distances are 3200 and 400, so 5400 wins; on
    // a tie the earlier one does, as the list is sorted.
    return *std::min_element(all.begin(), all.end(), [&](long long a, long long b) {
        return std::llabs(a - near) < std::llabs(b - near);
    });
}

const LocalTimeResolver::HourRule& LocalTimeResolver::rule_of(long long civil) {
    const long long hour = floor_div(civil, HOUR_S);
    auto it = rules_.find(hour);
    if (it == rules_.end()) it = rules_.emplace(hour, hour_rule(hour)).first;
    return it->second;
}

long long LocalTimeResolver::grid_offset(long long step) {
    auto it = grid_.find(step);
    if (it == grid_.end()) it = grid_.emplace(step, local_view(step * SAMPLE_STEP_S).offset).first;
    return it->second;
}

LocalTimeResolver::HourRule LocalTimeResolver::hour_rule(long long hour) {
    const long long start = hour * HOUR_S;
    std::vector<long long> offsets;
    // For hour 0 the steps run from -8 to 9, instants -86400 to 97200. The extra step at the end
    // covers the part of the window that rounding down would leave out.
    const long long first = floor_div(start - DAY_S, SAMPLE_STEP_S);
    const long long last = floor_div(start + HOUR_S + DAY_S, SAMPLE_STEP_S) + 1;
    for (long long step = first; step <= last; ++step) {
        const long long offset = grid_offset(step);
        if (std::find(offsets.begin(), offsets.end(), offset) == offsets.end())
            offsets.push_back(offset);
    }
    const long long o = offsets.front();
    // A single sampled offset is not proof enough, as a change undone between two samples would
    // not show; the hour's first and last second must read back too before the check of each time
    // is skipped.
    if (offsets.size() == 1 && maps_back(start - o, start) &&
        maps_back(start + HOUR_S - 1 - o, start + HOUR_S - 1))
        return local_rule::Uniform{o};
    return local_rule::Mixed{std::move(offsets)};
}

}  // namespace hostlark
