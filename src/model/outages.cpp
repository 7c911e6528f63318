/*
 * Finds runs of failed probes in log rows or in counts per period, and turns them into bounds on
 * their length, display text and CSV. Both finders walk their input oldest first with one open
 * run, which a success, a gap or the end of the input closes, and reverse the result so that the
 * newest comes first. For a run of probes the failures seen give the shortest length and the
 * successes around them the longest; a run of periods has only a longest. Text and CSV both start
 * from these bounds.
 */
#include "model/outages.h"

#include <algorithm>
#include <utility>

#include "platform/local_time.h"
#include "text/csv.h"

namespace hostlark {

namespace {

using std::chrono::seconds;

// Far beyond any interval the settings allow, and small enough that doubling never overflows.
constexpr std::uint64_t INTERVAL_CAP_S = std::uint64_t{1} << 40;

// Rows dated out of order (the clock set back) give no negative lengths.
seconds span(WallSeconds from, WallSeconds to) {
    return std::max(to - from, seconds{0});
}

std::string local_text(WallSeconds t) {
    return platform::format_local(t, platform::TIMESTAMP_FORMAT);
}

}  // namespace

// The word also goes into the CSV's "ended_how" column, so rewording it changes the export too.
const char* outage_end_label(OutageEnd end) {
    switch (end) {
        case OutageEnd::Recovered:
            return "recovered";
        case OutageEnd::Ongoing:
            return "ongoing";
        case OutageEnd::NotMonitored:
            return "not monitored";
    }
    return "ongoing";
}

const char* outage_resolution_label(OutageResolution resolution) {
    switch (resolution) {
        case OutageResolution::Probes:
            return "probe";
        case OutageResolution::Hours:
            return "hour";
        case OutageResolution::Days:
            return "day";
    }
    return "probe";
}

// The longest silence between two rows that still counts as monitored: twice the interval, or a
// minute more than it where that is longer. An interval of 120 s allows 240 s, one of 30 s allows
// 90 s.
seconds monitoring_gap(std::uint64_t interval_s) {
    const auto interval = static_cast<seconds::rep>(std::min(interval_s, INTERVAL_CAP_S));
    return seconds{std::max(2 * interval, interval + 60)};
}

std::vector<Outage> find_outages(const std::vector<HistoryEntry>& rows, const OutageRules& rules,
                                 WallSeconds now) {
    const seconds gap = monitoring_gap(rules.interval_s);
    std::vector<Outage> found;
    std::optional<Outage> run;
    // Only an up probe of the same stretch of monitoring bounds the start of a run.
    std::optional<WallSeconds> last_up;
    std::optional<WallSeconds> previous;
    auto close = [&](OutageEnd how) {
        run->ended = how;
        found.push_back(std::move(*run));
        run.reset();
    };
    for (const auto& row : rows) {
        // After too long a silence nobody knows what the host did, so an open run ends without a
        // `first_up` and the next run gets no `last_up`. A step back in time is negative and never
        // counts as a gap.
        if (previous && row.at - *previous > gap) {
            if (run) close(OutageEnd::NotMonitored);
            last_up.reset();
        }
        previous = row.at;
        if (row.up) {
            if (run) {
                run->first_up = row.at;
                close(OutageEnd::Recovered);
            }
            last_up = row.at;
            continue;
        }
        // With an interval of 120 s, up at 0, down at 120 and 240 and up at 360 give one run:
        // first_down 120, last_down 240, last_up 0, first_up 360 and two probes.
        if (!run) run = Outage{row.at, row.at, last_up};
        run->last_down = row.at;
        ++run->probes;
    }
    // An open run means at least one row was read, so `previous` is set. The run is ongoing only
    // while the last row is recent enough for monitoring to be still under way.
    if (run) close(now - *previous > gap ? OutageEnd::NotMonitored : OutageEnd::Ongoing);
    // A run's probe count is final only once it is closed: with a `down_after` of 3, a run of two
    // failures is a blip.
    for (auto& outage : found)
        outage.blip = outage.probes < rules.down_after;
    std::reverse(found.begin(), found.end());
    return found;
}

std::vector<Outage> find_period_outages(const std::vector<PeriodCount>& periods, seconds length,
                                        std::uint32_t down_after) {
    const OutageResolution resolution =
        length >= std::chrono::hours(24) ? OutageResolution::Days : OutageResolution::Hours;
    std::vector<Outage> found;
    std::optional<Outage> run;
    auto close = [&](OutageEnd how) {
        run->ended = how;
        run->blip = run->probes < down_after;
        found.push_back(std::move(*run));
        run.reset();
    };
    std::optional<WallSeconds> previous_end;
    for (const PeriodCount& p : periods) {
        // An empty period leaves `previous_end` as it was, so the next period with probes no
        // longer joins on and the check below closes the run as not monitored.
        if (p.probes == 0) continue;
        // Has to come before `previous_end` moves on to this period. A missing period shows in the
        // same way as an empty one.
        if (run && previous_end != p.start) close(OutageEnd::NotMonitored);
        previous_end = p.start + length;
        // Only a period without a failure ends a run. Hours from 10:00 with 3 failures, from 11:00
        // with 2 and from 12:00 with none give one run from 10:00 to 12:00 with 5 failed probes.
        // The test also keeps the unsigned subtraction below from wrapping when `up` exceeds
        // `probes`.
        if (p.up >= p.probes) {
            if (run) close(OutageEnd::Recovered);
            continue;
        }
        if (!run) {
            run = Outage{p.start, p.start};
            run->resolution = resolution;
        }
        run->last_down = p.start + length;
        run->probes += p.probes - p.up;
    }
    // Nothing after the last period tells how the run went on, so it is neither recovered nor
    // ongoing.
    if (run) close(OutageEnd::NotMonitored);
    std::reverse(found.begin(), found.end());
    return found;
}

std::vector<Outage> shown_outages(std::vector<Outage> outages, Blips blips) {
    if (blips == Blips::Hidden)
        std::erase_if(outages, [](const Outage& outage) { return outage.blip; });
    return outages;
}

DurationBounds duration_bounds(const Outage& outage) {
    // Of a run of periods only its length is known: each failure may have been a moment.
    if (outage.resolution != OutageResolution::Probes)
        return DurationBounds{seconds{0}, span(outage.first_down, outage.last_down)};
    // A single failed probe has a shortest length of 0. The longest stays unset unless an up probe
    // was seen on both sides.
    DurationBounds bounds{span(outage.first_down, outage.last_down)};
    if (outage.ended == OutageEnd::Recovered && outage.last_up && outage.first_up)
        bounds.longest = span(*outage.last_up, *outage.first_up);
    return bounds;
}

bool outage_within(const Outage& outage, WallSeconds from, WallSeconds until) {
    // The window includes `from` but not `until`, so an outage starting exactly at `until` belongs
    // to the next window.
    if (outage.first_down >= until) return false;
    // A run of periods ends where its last period does; a run of probes at its last probe,
    // which counts when it lies at `from` itself.
    return outage.resolution == OutageResolution::Probes ? outage.last_down >= from
                                                         : outage.last_down > from;
}

DurationBounds duration_bounds_within(const Outage& outage, WallSeconds from, WallSeconds until) {
    // Both bounds are cut to the window: with last_up 0, first_down 50, last_down 200, first_up
    // 300 and a window from 100 to 400, the shortest is 100 s and the longest 200 s. An outage
    // outside the window comes to 0, not to a negative length.
    const auto inside = [&](WallSeconds start, WallSeconds end) {
        return span(std::max(start, from), std::min(end, until));
    };
    if (outage.resolution != OutageResolution::Probes)
        return DurationBounds{seconds{0}, inside(outage.first_down, outage.last_down)};
    DurationBounds bounds{inside(outage.first_down, outage.last_down)};
    if (outage.ended == OutageEnd::Recovered && outage.last_up && outage.first_up)
        bounds.longest = inside(*outage.last_up, *outage.first_up);
    return bounds;
}

std::string format_duration(seconds length, Rounding rounding) {
    constexpr std::int64_t MINUTE = 60, HOUR = 3600, DAY = 86400;
    std::int64_t s = std::max<std::int64_t>(length.count(), 0);
    // The unit of the smaller part shown. A round up that reaches the next tier lands on its
    // boundary (3599 s up is 3600 s), which that tier's unit divides as well.
    const std::int64_t unit = s < MINUTE ? 1 : s < DAY ? MINUTE : HOUR;
    // Rounded before the tier is chosen, so the text fits the rounded value: 90 s reads "1m" down
    // and "2m" up, 3661 s down reads "1h 01m", and 86399 s up becomes "1d 0h".
    const std::int64_t rest = s % unit;
    s -= rest;
    if (rounding == Rounding::Up && rest > 0) s += unit;
    if (s < MINUTE) return std::to_string(s) + "s";
    if (s < HOUR) return std::to_string(s / MINUTE) + "m";
    if (s < DAY) {
        const std::int64_t minutes = s % HOUR / MINUTE;
        return std::to_string(s / HOUR) + "h " + (minutes < 10 ? "0" : "") +
               std::to_string(minutes) + "m";
    }
    return std::to_string(s / DAY) + "d " + std::to_string(s % DAY / HOUR) + "h";
}

std::string outage_length_text(const Outage& outage) {
    const DurationBounds bounds = duration_bounds(outage);
    if (outage.resolution != OutageResolution::Probes) {
        // A run of periods always has a longest bound, so it is read without a check. Upper bounds
        // are rounded up, or "at most" could name less than the real figure.
        std::string text = "at most " + format_duration(*bounds.longest, Rounding::Up) +
                           ", by the " + outage_resolution_label(outage.resolution);
        if (outage.ended == OutageEnd::NotMonitored) text += ", then not monitored";
        return text;
    }
    const bool some_length = bounds.shortest > seconds{0};
    std::string text;
    auto add = [&text](const std::string& part) {
        if (!text.empty()) text += ", ";
        text += part;
    };
    if (bounds.longest) {
        // A run of 120 to 360 s reads "2m, at most 6m"; when its shortest is 0 only the second
        // half is shown.
        const std::string most = "at most " + format_duration(*bounds.longest, Rounding::Up);
        add(some_length ? format_duration(bounds.shortest) + ", " + most : most);
    } else if (some_length) {
        add("at least " + format_duration(bounds.shortest));
    }
    // Without a longest bound the start or the end is open, so a run from find_outages always gets
    // some text: a lone failure in the first and latest row reads "open start, ongoing".
    if (!outage.last_up) add("open start");
    if (outage.ended != OutageEnd::Recovered) add(outage_end_label(outage.ended));
    return text;
}

std::string outages_csv(const std::vector<OutageEntry>& entries) {
    std::string out = csv_record({"host", "group", "start", "end", "ended_how", "shortest_s",
                                  "longest_s", "probes", "blip", "resolution"});
    for (const auto& entry : entries) {
        const Outage& outage = entry.outage;
        const DurationBounds bounds = duration_bounds(outage);
        // Stays empty when no probe saw the host back, and an unknown longest length is likewise
        // an empty field rather than a 0, which would read as a measured length.
        std::string end;
        if (outage.resolution != OutageResolution::Probes)
            end = local_text(outage.last_down);
        else if (outage.first_up)
            end = local_text(*outage.first_up);
        // The fields must keep the order of the header record above. Lengths are whole seconds
        // without rounding, unlike in the display text.
        out += csv_record({
            entry.host,
            entry.group,
            local_text(outage.first_down),
            end,
            outage_end_label(outage.ended),
            std::to_string(bounds.shortest.count()),
            bounds.longest ? std::to_string(bounds.longest->count()) : "",
            std::to_string(outage.probes),
            outage.blip ? "yes" : "no",
            outage_resolution_label(outage.resolution),
        });
    }
    return out;
}

}  // namespace hostlark
