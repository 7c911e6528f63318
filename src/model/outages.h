#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/history.h"

namespace hostlark {

// Probes only sample a host, so an outage is known no better than the probes around it: it
// began after the last up probe before its first down one and ended after its last down probe
// but no later than the first up probe after it.
enum class OutageEnd {
    Recovered,     // an up probe followed
    Ongoing,       // the newest row is down and hostlark has kept probing since
    NotMonitored,  // hostlark stopped probing before an up probe came
};
// "recovered", "ongoing", "not monitored".
const char* outage_end_label(OutageEnd end);

// How closely the probes of an outage are known: each of them from the log's rows, or only
// how many failed in each hour or day of the roll-ups, for the time the log no longer holds.
enum class OutageResolution { Probes, Hours, Days };
// "probe", "hour", "day".
const char* outage_resolution_label(OutageResolution resolution);

// One run of down outcomes of one host.
struct Outage {
    WallSeconds first_down{};
    WallSeconds last_down{};
    // The up probe just before the run; none when the host's rows, or the probing after a
    // time hostlark was not running, begin with it (an open start).
    std::optional<WallSeconds> last_up = std::nullopt;
    // The up probe that ended it; only of a recovered outage.
    std::optional<WallSeconds> first_up = std::nullopt;
    std::uint64_t probes = 0;  // down probes in the run
    // Fewer down probes than the host needs to count as down: never confirmed, so neither
    // alerted nor listed unless asked for. A run still below the threshold is one as well.
    bool blip = false;
    OutageEnd ended = OutageEnd::Ongoing;
    // Of roll-ups, first_down and last_down are the start and the end of the run of periods
    // that held down probes, and the bounds of the last up and first up are unknown.
    OutageResolution resolution = OutageResolution::Probes;
    friend bool operator==(const Outage&, const Outage&) = default;
};

struct OutageRules {
    std::uint64_t interval_s = 0;  // the host's probe interval (0: probed without pause)
    std::uint32_t down_after = 1;  // failed probes in a row before the host counts as down
};

// How long rows of a host may lie apart while hostlark was running: max(2 × interval,
// interval + 60 s). One probe may be skipped (the previous one was still running) or begin
// late (every probe slot busy) without it; a longer silence means hostlark was not running or
// the computer slept, and nothing is known of the host in between.
std::chrono::seconds monitoring_gap(std::uint64_t interval_s);

// The outages in a host's rows (oldest first), newest first. A gap longer than
// monitoring_gap between two rows ends a run there as not monitored and opens the start of
// the next; an unfinished run is not monitored as well once `now` is that far past its last
// row.
std::vector<Outage> find_outages(const std::vector<HistoryEntry>& rows, const OutageRules& rules,
                                 WallSeconds now);

// How many probes of one host's period (an hour or a day of the roll-ups) failed.
struct PeriodCount {
    WallSeconds start{};
    std::uint64_t probes = 0;
    std::uint64_t up = 0;
};

// Outages at the resolution of `length`: runs of periods (oldest first, one apart) that held
// down probes, newest first. A run ends as recovered where the next period had probes and no
// failure, as not monitored where it had none. A run with fewer failed probes than the host
// needs to count as down is a blip, as a run of rows is.
std::vector<Outage> find_period_outages(const std::vector<PeriodCount>& periods,
                                        std::chrono::seconds length, std::uint32_t down_after);

enum class Blips { Hidden, Shown };
std::vector<Outage> shown_outages(std::vector<Outage> outages, Blips blips = Blips::Hidden);

// What the probes prove of an outage's length. The host may have come back right after its
// last down probe, so only the span of the down probes is certain; it may have gone down
// right after the last up probe and come back right before the first up one. No longest
// without both (open start, ongoing, not monitored).
struct DurationBounds {
    std::chrono::seconds shortest{0};
    std::optional<std::chrono::seconds> longest = std::nullopt;
    friend bool operator==(const DurationBounds&, const DurationBounds&) = default;
};
DurationBounds duration_bounds(const Outage& outage);

// Whether the outage's down probes (of roll-ups, its periods) reach into [from, until): the
// outages a look at that time counts.
bool outage_within(const Outage& outage, WallSeconds from, WallSeconds until);
// duration_bounds of the part of the outage inside [from, until): what the down probes span
// there, and of the time between the up probes around them (of roll-ups, of its periods) what
// lies there; no longest where duration_bounds has none, as an outage whose start or end is
// not known may have filled the time up to the window's edge or beyond it.
DurationBounds duration_bounds_within(const Outage& outage, WallSeconds from, WallSeconds until);

// "45s", "12m", "3h 05m", "2d 4h": the largest unit and the next. What the shown units leave
// out is dropped, or with Rounding::Up added on, so that an upper bound is never understated.
enum class Rounding { Down, Up };
std::string format_duration(std::chrono::seconds length, Rounding rounding = Rounding::Down);

// The bounds as the user reads them: "12m, at most 14m"; "at most 2m" of a single down probe;
// "at least 12m, ongoing", "at least 12m, open start", "at least 3h 05m, not monitored".
std::string outage_length_text(const Outage& outage);

// An outage of a host in a list of several hosts' outages.
struct OutageEntry {
    std::string host;   // the configured name
    std::string label;  // as the table names the host
    std::string group;  // the effective group
    Outage outage;
    friend bool operator==(const OutageEntry&, const OutageEntry&) = default;
};

// CSV text with a header line: host, group, start (the first down probe), end (the up probe
// that ended it; empty if none), ended_how (outage_end_label), shortest_s, longest_s (empty
// if unbounded), probes, blip (yes/no), resolution (outage_resolution_label). Times in local
// time as the uptime log writes them; of roll-ups, the start and end of the run of periods.
std::string outages_csv(const std::vector<OutageEntry>& entries);

}  // namespace hostlark
