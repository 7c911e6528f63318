/*
 * Gathers the past of named hosts from the probe log and from the hour and day roll-ups, so that
 * no stretch of time is counted from two sources. The log speaks from its first row on, hours for
 * what ended before that, and days for what ended before a host's first hour. read_pasts applies
 * these limits while it reads the files; read_log_pasts applies them to counts read earlier by
 * read_rollup_counts. Results are matched to hosts by their position in `names`.
 */
#include "app/past_reading.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

#include "monitor/history.h"
#include "monitor/rollup.h"

namespace hostlark {
namespace {

// Each host's periods of a roll-up file that end by `before` (per host), oldest first, with
// repeated rows of a period added up; with `keep_from`, every period of theirs from then on
// goes into `kept` as well.
std::vector<std::vector<PeriodCount>> period_counts(
    const std::filesystem::path& path, RollupPeriod period, const std::vector<std::string>& names,
    const std::vector<WallSeconds>& before, std::optional<WallSeconds> keep_from, RollupSet& kept) {
    // The keys are views into `names`, which stays alive for the whole call. For a name listed
    // twice, emplace keeps the first position and the second gets no periods.
    std::unordered_map<std::string_view, std::size_t> index;
    for (std::size_t i = 0; i < names.size(); ++i)
        index.emplace(names[i], i);
    // Ordered by start, so the lists come out oldest first whatever the order of the rows in the
    // file.
    std::vector<std::map<WallSeconds, PeriodCount>> counts(names.size());
    const auto length = period_length(period);
    (void)for_each_rollup(path, period,
                          [&](std::string_view host, WallSeconds start, const Rollup& r) {
                              const auto it = index.find(host);
                              if (it == index.end()) return;
                              // Tested ahead of the limit below, so `kept` also receives periods
                              // that the log covers.
                              if (keep_from && start >= *keep_from)
                                  merge_rollup(kept.hosts[names[it->second]][start], r);
                              // The end may touch the limit: the hour from 10:00 counts with a
                              // limit of 11:00, but not with 10:59.
                              if (start + length > before[it->second]) return;
                              // Rows of the same period meet in one entry: 30 and 20 probes become
                              // 50.
                              PeriodCount& c = counts[it->second][start];
                              c.start = start;
                              c.probes += r.probes;
                              c.up += r.up;
                          });
    std::vector<std::vector<PeriodCount>> out(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        for (const auto& [start, c] : counts[i])
            out[i].push_back(c);
    return out;
}

}  // namespace

RollupCounts read_rollup_counts(const DataPaths& paths, const std::vector<std::string>& names) {
    RollupCounts counts;
    RollupSet none;
    // The latest possible time as the limit lets every period through; the cut by the log's start
    // is left to read_log_pasts, as that start can move between readings. Without a `keep_from`,
    // `none` stays empty.
    const std::vector<WallSeconds> always(names.size(), WallSeconds::max());
    counts.hours = period_counts(paths.hour_rollups_path, RollupPeriod::Hour, names, always,
                                 std::nullopt, none);
    counts.days =
        period_counts(paths.day_rollups_path, RollupPeriod::Day, names, always, std::nullopt, none);
    return counts;
}

namespace {

// The same end test as in period_counts, so both ways of reading draw the line at the same place.
std::vector<PeriodCount> ending_by(const std::vector<PeriodCount>& periods,
                                   std::chrono::seconds length, WallSeconds before) {
    std::vector<PeriodCount> out;
    for (const PeriodCount& p : periods)
        if (p.start + length <= before) out.push_back(p);
    return out;
}

}  // namespace

PastReading read_log_pasts(const DataPaths& paths, const std::vector<std::string>& names,
                           const RollupCounts& counts, WallClock::time_point now) {
    const auto now_s = std::chrono::floor<std::chrono::seconds>(now);
    PastReading reading;
    reading.pasts.resize(names.size());
    auto rows = load_histories(paths.uptime_log_path, names, now);
    reading.log_start = first_log_time(paths.uptime_log_path);
    // Without a first row the limit is `now`, so the roll-ups answer for all periods that have
    // ended.
    const WallSeconds log_start = reading.log_start.value_or(now_s);
    for (std::size_t i = 0; i < names.size(); ++i) {
        HostPast& past = reading.pasts[i];
        past.rows = std::move(rows[i]);
        // The counts may hold fewer hosts than `names`, as a default RollupCounts does; such a
        // host gets no periods.
        if (i < counts.hours.size())
            past.hours = ending_by(counts.hours[i], period_length(RollupPeriod::Hour), log_start);
        // With the oldest hour kept at 2 May 00:00, the day that starts on 1 May 00:00 still
        // counts, and the one that starts on 2 May is left to the hours. A host without hours uses
        // the log's start.
        const WallSeconds first_hour =
            past.hours.empty() ? log_start : std::min(log_start, past.hours.front().start);
        if (i < counts.days.size())
            past.days = ending_by(counts.days[i], period_length(RollupPeriod::Day), first_hour);
    }
    return reading;
}

PastReading read_pasts(const DataPaths& paths, const std::vector<std::string>& names,
                       WallClock::time_point now, std::optional<WallSeconds> rollups_from) {
    const auto now_s = std::chrono::floor<std::chrono::seconds>(now);
    PastReading reading;
    reading.pasts.resize(names.size());
    auto rows = load_histories(paths.uptime_log_path, names, now);
    for (std::size_t i = 0; i < names.size(); ++i)
        reading.pasts[i].rows = std::move(rows[i]);
    reading.log_start = first_log_time(paths.uptime_log_path);
    // The roll-ups speak for outages only where the log no longer holds the probes: hours that
    // ended by its first row, and days that ended by a host's first hour kept.
    const WallSeconds log_start = reading.log_start.value_or(now_s);
    // `rollups_from` does not narrow the returned hours; it only fills `reading.hours`, whose
    // periods may lie after the log's start.
    auto hours = period_counts(paths.hour_rollups_path, RollupPeriod::Hour, names,
                               std::vector<WallSeconds>(names.size(), log_start), rollups_from,
                               reading.hours);
    // The hours have to be read before the days, since each host's first hour sets the limit for
    // its days.
    std::vector<WallSeconds> first_hours(names.size(), log_start);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Looked at before the next line moves the list away.
        if (!hours[i].empty()) first_hours[i] = std::min(log_start, hours[i].front().start);
        reading.pasts[i].hours = std::move(hours[i]);
    }
    auto days = period_counts(paths.day_rollups_path, RollupPeriod::Day, names, first_hours,
                              rollups_from, reading.days);
    for (std::size_t i = 0; i < names.size(); ++i)
        reading.pasts[i].days = std::move(days[i]);
    return reading;
}

}  // namespace hostlark
