#include "monitor/history.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

#include "monitor/uptime_log.h"
#include "platform/local_time.h"
#include "text/number.h"
#include "text/utf8.h"

namespace hostlark {
namespace {

constexpr long long DAY_S = 86'400;
constexpr long long HOUR_S = 3'600;

// Seconds of a wall-clock date and time counted as if it were UTC ("civil seconds").
long long civil_seconds(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    const auto days = std::chrono::sys_days(std::chrono::year_month_day(
        std::chrono::year(y), std::chrono::month(mo), std::chrono::day(d)));
    return static_cast<long long>(days.time_since_epoch().count()) * DAY_S + h * HOUR_S + mi * 60 +
           s;
}

// Exactly "YYYY-MM-DD HH:MM:SS" naming a real calendar date and time of day.
std::optional<long long> parse_timestamp(std::string_view t) {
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
    if (!date.ok() || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
    return civil_seconds(*y, static_cast<unsigned>(*mo), static_cast<unsigned>(*d), *h, *mi, *s);
}

struct LocalView {
    long long civil;
    long long offset;
};

LocalView local_view(long long instant) {
    const auto clock = platform::local_clock(instant);
    if (!clock) return {instant, 0};
    return {civil_seconds(clock->year, clock->month, clock->day, clock->hour, clock->minute,
                          clock->second),
            static_cast<long long>(clock->utc_offset_s)};
}

bool maps_back(long long instant, long long civil) {
    return local_view(instant).civil == civil;
}

long long floor_div(long long a, long long b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// Offsets are sampled on a fixed grid so that neighbouring hours share their samples.
constexpr long long SAMPLE_STEP_S = 3 * HOUR_S;

// How the wall-clock times of one civil hour turn into instants.
namespace rule {
// One offset around the hour: every time in it is civil - offset.
struct Uniform {
    long long offset;
};
// Near a change of offset: each time is checked against every offset seen nearby.
struct Mixed {
    std::vector<long long> offsets;
};
}  // namespace rule
using HourRule = std::variant<rule::Uniform, rule::Mixed>;

// Converts civil seconds to instants without a mktime per row: the offsets a day on either
// side of a civil hour bound the instants that can show it, so one look per hour settles
// all of its rows unless the offset changes nearby.
class LocalTimeResolver {
  public:
    // The one instant that shows `civil` on the local clock; nothing for a gap or an overlap.
    std::optional<long long> instant(long long civil) {
        const long long hour = floor_div(civil, HOUR_S);
        auto it = rules_.find(hour);
        if (it == rules_.end()) it = rules_.emplace(hour, hour_rule(hour)).first;
        if (const auto* uniform = std::get_if<rule::Uniform>(&it->second))
            return civil - uniform->offset;
        std::optional<long long> found;
        for (long long offset : std::get<rule::Mixed>(it->second).offsets) {
            if (!maps_back(civil - offset, civil)) continue;
            if (found) return std::nullopt;
            found = civil - offset;
        }
        return found;
    }

  private:
    long long grid_offset(long long step) {
        auto it = grid_.find(step);
        if (it == grid_.end())
            it = grid_.emplace(step, local_view(step * SAMPLE_STEP_S).offset).first;
        return it->second;
    }

    HourRule hour_rule(long long hour) {
        const long long start = hour * HOUR_S;
        std::vector<long long> offsets;
        const long long first = floor_div(start - DAY_S, SAMPLE_STEP_S);
        const long long last = floor_div(start + HOUR_S + DAY_S, SAMPLE_STEP_S) + 1;
        for (long long step = first; step <= last; ++step) {
            const long long offset = grid_offset(step);
            if (std::find(offsets.begin(), offsets.end(), offset) == offsets.end())
                offsets.push_back(offset);
        }
        const long long o = offsets.front();
        if (offsets.size() == 1 && maps_back(start - o, start) &&
            maps_back(start + HOUR_S - 1 - o, start + HOUR_S - 1))
            return rule::Uniform{o};
        return rule::Mixed{std::move(offsets)};
    }

    std::unordered_map<long long, long long> grid_;
    std::unordered_map<long long, HourRule> rules_;
};

double parse_latency(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return parse_f64(text).value_or(0);
}

}  // namespace

std::vector<HistoryEntry> load_history(const std::filesystem::path& log_path,
                                       std::string_view host_name, WallClock::time_point now) {
    std::vector<HistoryEntry> entries;
    LocalTimeResolver resolver;
    const auto now_s = std::chrono::floor<std::chrono::seconds>(now);
    (void)for_each_log_row(
        log_path, [&](const std::vector<std::string>& fields, std::string_view raw) {
            if (fields.size() < 2 || fields[1] != host_name || !is_valid_utf8(raw)) return;
            const auto civil = parse_timestamp(fields[0]);
            if (!civil) return;
            auto echoes = row_echoes(fields);
            if (!echoes) return;
            const auto instant = resolver.instant(*civil);
            HistoryEntry entry;
            entry.at = instant ? WallSeconds(std::chrono::seconds(*instant)) : now_s;
            entry.up = fields.size() > 2 && fields[2] == "UP";
            entry.latency_ms = fields.size() > 3 ? parse_latency(fields[3]) : 0;
            entry.echoes = *echoes;
            entries.push_back(entry);
        });
    // Rows are appended in time order, so the sort (and its buffer) is rarely needed.
    auto earlier = [](const HistoryEntry& a, const HistoryEntry& b) { return a.at < b.at; };
    if (!std::is_sorted(entries.begin(), entries.end(), earlier))
        std::stable_sort(entries.begin(), entries.end(), earlier);
    return entries;
}

}  // namespace hostlark
