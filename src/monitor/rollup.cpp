/*
 * Turns single probes into per-host counts for each UTC hour, keeps those counts in a CSV file and
 * works out uptime, loss and latency figures from them. Every addition, whether of a live probe, a
 * row read back, a renamed host or a sum over a period, ends in merge_rollup, so all of them
 * follow the same rules. Live hours gather in a pending set until append_ended_hours writes them
 * out and drops them; trim_rollup_file later compacts the file, and rollups_from_log rebuilds the
 * same counts from the probe log. Nothing here locks a RollupSet, so threads that share one must
 * take turns.
 */
#include "monitor/rollup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "model/latency.h"
#include "monitor/local_timestamp.h"
#include "monitor/uptime_log.h"
#include "platform/files.h"
#include "text/csv.h"
#include "text/csv_scanner.h"
#include "text/number.h"
#include "text/utf8.h"

namespace hostlark {
namespace {

using std::chrono::hours;
using std::chrono::seconds;

constexpr std::size_t COUNT_FIELDS = 7;  // Probes .. MaxMs
// Hour and Host, seven counts and 21 buckets make 30 fields. read_rollups drops a row of any other
// length.
constexpr std::size_t ROLLUP_FIELDS = 2 + COUNT_FIELDS + LATENCY_BUCKETS;

// How long a wait for another program to let go of the file may hold up the UI thread.
constexpr std::chrono::milliseconds ROLLUP_WRITE_PATIENCE{250};

// Rows from several probing threads may reach the log a little out of order; within this a
// row in an hour the clock showed twice still counts as following the row before it.
constexpr long long OVERLAP_SLACK_S = 600;

// Comparing with max - b keeps the test itself from wrapping, which a + b > max would not.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
    return a > std::numeric_limits<std::uint32_t>::max() - b
               ? std::numeric_limits<std::uint32_t>::max()
               : a + b;
}

// Summed in 64 bits, because 21 counts of 32 bits each can exceed 32 bits together.
std::uint64_t bucket_total(const Rollup& r) {
    std::uint64_t total = 0;
    for (std::uint32_t count : r.buckets)
        total += count;
    return total;
}

// The counts a row can hold for one host's hour; anything else is a broken or torn row.
bool consistent(const Rollup& r) {
    // add_probe counts at least one echo per probe, so fewer echoes than probes cannot be a real
    // row.
    if (r.up > r.probes || r.received > r.sent || r.sent < r.probes) return false;
    // Each up probe falls in exactly one bucket.
    if (bucket_total(r) != r.up) return false;
    if (r.up == 0) return r.latency_sum_ms == 0 && r.min_ms == 0 && r.max_ms == 0;
    // The smallest and largest latency were themselves counted, so their buckets cannot be empty:
    // min 5 and max 20 need counts in buckets 2 (4 to 6 ms) and 5 (18 to 28 ms).
    return r.min_ms <= r.max_ms && latency_bucket(r.min_ms) <= latency_bucket(r.max_ms) &&
           r.buckets[latency_bucket(r.min_ms)] > 0 && r.buckets[latency_bucket(r.max_ms)] > 0;
}

// Reads fields by fixed position without checking the length, so the caller must first make sure
// there are ROLLUP_FIELDS of them. The order of the pointers has to match the columns of
// rollup_header and rollup_row.
std::optional<Rollup> parse_counts(const std::vector<std::string>& fields) {
    Rollup r;
    std::uint64_t* counts[COUNT_FIELDS] = {&r.probes,         &r.up,     &r.sent,  &r.received,
                                           &r.latency_sum_ms, &r.min_ms, &r.max_ms};
    for (std::size_t i = 0; i < COUNT_FIELDS; ++i) {
        const auto value = parse_u64(fields[2 + i]);
        if (!value) return std::nullopt;
        *counts[i] = *value;
    }
    for (std::size_t i = 0; i < LATENCY_BUCKETS; ++i) {
        const auto value = parse_u64(fields[2 + COUNT_FIELDS + i]);
        // Refused here because the cast below would silently cut a larger number to its low 32
        // bits.
        if (!value || *value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        r.buckets[i] = static_cast<std::uint32_t>(*value);
    }
    if (!consistent(r)) return std::nullopt;
    return r;
}

// The bound is exclusive: the hour that starts at `before` is left out. The maps' order sorts the
// rows by host, then by hour.
std::string rows_of(const RollupSet& set, WallSeconds before) {
    std::string out;
    for (const auto& [host, hours_of_host] : set.hosts)
        for (const auto& [hour, rollup] : hours_of_host)
            if (hour < before) out += rollup_row(host, hour, rollup);
    return out;
}

}  // namespace

// Floor rounds towards the past even before 1970, where a plain duration cast would round up into
// the next hour.
WallSeconds hour_start(WallSeconds at) {
    return std::chrono::floor<hours>(at);
}

// Finds the first bound that is not below the value, which makes the bounds inclusive: 3 ms gives
// bucket 1, 4 ms gives bucket 2, and 15415 ms passes every bound and gives 20, the open last
// bucket.
std::size_t latency_bucket(std::uint64_t whole_ms) {
    const auto it = std::lower_bound(LATENCY_BOUNDS_MS.begin(), LATENCY_BOUNDS_MS.end(), whole_ms);
    return static_cast<std::size_t>(it - LATENCY_BOUNDS_MS.begin());
}

// Builds a roll-up of this one probe and merges it into its hour, creating host and hour on first
// use. A down probe adds no received echoes and no latency, whatever the sample holds.
void add_probe(RollupSet& set, std::string_view host, WallSeconds at, const ProbeSample& probe) {
    auto it = set.hosts.find(host);
    if (it == set.hosts.end())
        it = set.hosts.emplace(std::string(host), std::map<WallSeconds, Rollup>{}).first;
    Rollup one;
    one.probes = 1;
    // As the log reads a probe back: at least one echo, an up probe at least one reply.
    one.sent = std::max<std::uint32_t>(probe.sent, 1);
    if (probe.up) {
        one.up = 1;
        // The clamp needs its upper end to be at least 1, which the line setting `sent`
        // guarantees.
        one.received = std::clamp<std::uint64_t>(probe.received, 1, one.sent);
        const std::uint64_t ms = whole_milliseconds(probe.latency_ms);
        one.latency_sum_ms = one.min_ms = one.max_ms = ms;
        one.buckets[latency_bucket(ms)] = 1;
    }
    merge_rollup(it->second[hour_start(at)], one);
}

void merge_rollup(Rollup& into, const Rollup& from) {
    // Must come before `up` is added: into.up still tells whether into.min_ms is a real latency or
    // the 0 that stands for none. Merging a minimum of 12 into an empty roll-up must give 12, not
    // 0.
    if (from.up > 0) {
        into.min_ms = into.up > 0 ? std::min(into.min_ms, from.min_ms) : from.min_ms;
        into.max_ms = into.up > 0 ? std::max(into.max_ms, from.max_ms) : from.max_ms;
    }
    into.probes = saturating_add(into.probes, from.probes);
    into.up = saturating_add(into.up, from.up);
    into.sent = saturating_add(into.sent, from.sent);
    into.received = saturating_add(into.received, from.received);
    into.latency_sum_ms = saturating_add(into.latency_sum_ms, from.latency_sum_ms);
    for (std::size_t i = 0; i < LATENCY_BUCKETS; ++i)
        into.buckets[i] = saturating_add(into.buckets[i], from.buckets[i]);
}

void merge_rollups(RollupSet& into, const RollupSet& from) {
    for (const auto& [host, hours_of_host] : from.hosts) {
        auto& target = into.hosts[host];
        for (const auto& [hour, rollup] : hours_of_host)
            merge_rollup(target[hour], rollup);
    }
}

// An unknown host, or a range that holds no hour, gives an empty roll-up, which rollup_figures
// turns into absent figures rather than zeros.
Rollup rollup_over(const RollupSet& set, std::string_view host, WallSeconds from, WallSeconds to) {
    Rollup total;
    const auto it = set.hosts.find(host);
    if (it == set.hosts.end()) return total;
    for (auto h = it->second.lower_bound(from); h != it->second.end() && h->first < to; ++h)
        merge_rollup(total, h->second);
    return total;
}

std::optional<double> estimate_percentile(const Rollup& rollup, unsigned percent) {
    const std::uint64_t n = bucket_total(rollup);
    if (n == 0) return std::nullopt;
    // With 10 up probes the 95th percentile is rank ceil(9.5) = 10. The floor of 1 keeps percent 0
    // on the smallest latency's bucket.
    const auto rank = std::max<std::uint64_t>(
        1, static_cast<std::uint64_t>(
               std::ceil(static_cast<double>(percent) / 100.0 * static_cast<double>(n))));
    std::uint64_t seen = 0;
    std::size_t bucket = 0;
    for (; bucket < LATENCY_BUCKETS; ++bucket) {
        seen += rollup.buckets[bucket];
        if (seen >= rank) break;
    }
    const auto lo = static_cast<double>(rollup.min_ms);
    const auto hi = static_cast<double>(rollup.max_ms);
    // The last bucket has no upper bound to take a middle of. A rank above n, as from a percent
    // over 100, runs past all buckets and ends here too.
    if (bucket >= LATENCY_BOUNDS_MS.size()) return hi;
    // The geometric middle of the whole milliseconds the bucket holds.
    const double first = bucket == 0 ? 1.0 : LATENCY_BOUNDS_MS[bucket - 1] + 1.0;
    // For bucket 5, which holds 18 to 28 ms, this is sqrt(18 * 28), about 22.4 ms.
    const double middle = std::sqrt(first * LATENCY_BOUNDS_MS[bucket]);
    // When all latencies were 20 ms, min and max pull the 22.4 back to exactly 20.
    return std::clamp(middle, lo, hi);
}

// A figure whose divisor is 0 stays empty. Uptime counts probes and loss counts echoes, so they
// can differ: ten up probes of 5 echoes with 45 replies give 100 % uptime and 10 % loss. The
// unsigned subtraction relies on received never exceeding sent.
RollupFigures rollup_figures(const Rollup& r) {
    RollupFigures f;
    f.probes = r.probes;
    if (r.probes > 0)
        f.uptime_percent = static_cast<double>(r.up) * 100.0 / static_cast<double>(r.probes);
    if (r.sent > 0)
        f.loss_percent =
            static_cast<double>(r.sent - r.received) * 100.0 / static_cast<double>(r.sent);
    if (r.up > 0) f.mean_ms = static_cast<double>(r.latency_sum_ms) / static_cast<double>(r.up);
    f.median_ms = estimate_percentile(r, 50);
    f.p95_ms = estimate_percentile(r, 95);
    return f;
}

// Days are spans of 24 hours, not calendar days: at 14:35 UTC one day back starts at 14:00 UTC the
// day before. A negative number counts as 0 and keeps the current hour on.
WallSeconds retention_start(WallSeconds now, int history_days) {
    return hour_start(now) - hours(24) * std::max(history_days, 0);
}

bool drop_hours_before(RollupSet& set, WallSeconds first_kept) {
    bool dropped = false;
    for (auto it = set.hosts.begin(); it != set.hosts.end();) {
        auto& hours_of_host = it->second;
        const auto keep = hours_of_host.lower_bound(first_kept);
        // Has to be read before the erase, which invalidates begin() when it removes anything.
        dropped |= keep != hours_of_host.begin();
        hours_of_host.erase(hours_of_host.begin(), keep);
        // A host without hours goes as well, so that RollupSet::empty() means there is nothing to
        // count.
        it = hours_of_host.empty() ? set.hosts.erase(it) : std::next(it);
    }
    return dropped;
}

void drop_host(RollupSet& set, std::string_view host) {
    if (auto it = set.hosts.find(host); it != set.hosts.end()) set.hosts.erase(it);
}

void rename_host(RollupSet& set, std::string_view from, std::string_view to) {
    if (from == to) return;
    auto it = set.hosts.find(from);
    if (it == set.hosts.end()) return;
    // The hours are moved out first, since erasing the entry destroys its map.
    auto moved = std::move(it->second);
    set.hosts.erase(it);
    auto& target = set.hosts[std::string(to)];
    for (const auto& [hour, rollup] : moved)
        merge_rollup(target[hour], rollup);
}

// read_rollups skips the first record without comparing it with this text, so a change of columns
// here must be made in rollup_row and parse_counts too.
std::string rollup_header() {
    std::string header = "Hour,Host,Probes,Up,Sent,Received,LatencySumMs,MinMs,MaxMs";
    for (std::size_t i = 1; i <= LATENCY_BUCKETS; ++i)
        header += ",B" + std::to_string(i);
    return header + "\n";
}

std::string hour_text(WallSeconds hour) {
    const auto day = std::chrono::floor<std::chrono::days>(hour);
    const std::chrono::year_month_day date(day);
    const auto h = std::chrono::duration_cast<hours>(hour - day).count();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:00Z", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(h));
    return text;
}

std::optional<WallSeconds> parse_hour_text(std::string_view text) {
    // The checks fix the "T" at 10 and ":00Z" at 13 to 16, leaving the date and the two hour
    // digits for parse_log_timestamp to judge: "2026-03-07T14:00Z" is handed over as "2026-03-07
    // 14:00:00".
    if (text.size() != 17 || !text.ends_with(":00Z") || text[10] != 'T') return std::nullopt;
    std::string stamp(text.substr(0, 10));
    stamp += ' ';
    stamp += text.substr(11, 2);
    stamp += ":00:00";
    const auto civil = parse_log_timestamp(stamp);
    if (!civil) return std::nullopt;
    // Taken as UTC as it stands. Only the log's times are local and need a LocalTimeResolver.
    return WallSeconds(seconds(*civil));
}

std::string rollup_row(std::string_view host, WallSeconds hour, const Rollup& r) {
    std::string row = hour_text(hour);
    row += ',';
    // The host is the one field of free text; the others are digits and fixed punctuation without
    // commas.
    append_csv_field(row, host);
    for (std::uint64_t value :
         {r.probes, r.up, r.sent, r.received, r.latency_sum_ms, r.min_ms, r.max_ms}) {
        row += ',';
        row += std::to_string(value);
    }
    for (std::uint32_t count : r.buckets) {
        row += ',';
        row += std::to_string(count);
    }
    row += '\n';
    return row;
}

platform::Result<void> read_rollups(const std::filesystem::path& path, RollupSet& set,
                                    WallSeconds first_kept, std::optional<std::string_view> host) {
    std::error_code ec;
    // If the existence check itself fails, the read below is still tried, so that its error is
    // reported instead of an empty result.
    if (!std::filesystem::exists(path, ec) && !ec) return {};
    csv::RecordStream stream;
    std::vector<std::string> fields;
    bool header = true;
    auto on_record = [&](std::string_view raw, bool malformed) {
        // The exchange marks the header as passed on the first record, even a malformed one, so
        // just that record is skipped.
        if (std::exchange(header, false) || malformed) return;
        split_csv_fields(raw, fields);
        if (fields.size() != ROLLUP_FIELDS) return;
        if (host && fields[1] != *host) return;
        const auto hour = parse_hour_text(fields[0]);
        if (!hour || *hour < first_kept || !is_valid_utf8(fields[1])) return;
        const auto counts = parse_counts(fields);
        if (!counts) return;
        // Reached only after every check, so a broken row leaves no empty host or hour behind.
        merge_rollup(set.hosts[fields[1]][*hour], *counts);
    };
    auto read = platform::read_file_pieces(
        path, [&](std::string_view piece) { stream.feed(piece, on_record); });
    // Rows merged before a failed read stay in `set`; a caller that needs all or nothing should
    // read into a set of its own.
    if (!read) return platform::fail(path.string() + ": " + read.error().text, read.error().code);
    stream.finish(on_record);
    return {};
}

platform::Result<void> append_ended_hours(const std::filesystem::path& path, RollupSet& pending,
                                          WallSeconds now) {
    // The same bound selects the rows to write and the hours to drop afterwards, so no hour is
    // dropped unwritten or kept to be written twice. At 14:59:59 the 14:00 hour is still open; at
    // 15:00:00 it is written.
    const WallSeconds open_hour = now == WallSeconds::max() ? now : hour_start(now);
    const std::string rows = rows_of(pending, open_hour);
    if (rows.empty()) return {};
    if (auto created = platform::create_new_file(path, rollup_header()); !created)
        return platform::fail(path.string() + ": " + created.error().text, created.error().code);
    // All rows go in one call, and `pending` is touched only after it succeeds.
    if (auto appended = platform::append_line(path, rows, rollup_header(), ROLLUP_WRITE_PATIENCE);
        !appended)
        return platform::fail(path.string() + ": " + appended.error().text, appended.error().code);
    (void)drop_hours_before(pending, open_hour);
    return {};
}

// An empty set still leaves a file with its header.
platform::Result<void> write_rollups(const std::filesystem::path& path, const RollupSet& set) {
    auto written = platform::write_file_atomically(
        path, rollup_header() + rows_of(set, WallSeconds::max()), ROLLUP_WRITE_PATIENCE);
    if (!written)
        return platform::fail(path.string() + ": " + written.error().text, written.error().code);
    return {};
}

// Reads the file twice, once to count its records and once to merge them, and compares the two
// totals.
platform::Result<bool> trim_rollup_file(const std::filesystem::path& path, WallSeconds now,
                                        int history_days) {
    RollupSet all;
    std::size_t rows = 0;
    {
        // Counted apart, so that merged repeats show as a change too.
        csv::RecordStream stream;
        // Counts the header and broken rows too, so a file with a broken row is rewritten without
        // it.
        auto count = [&](std::string_view, bool) { ++rows; };
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) return false;
        auto read = platform::read_file_pieces(
            path, [&](std::string_view piece) { stream.feed(piece, count); });
        if (!read)
            return platform::fail(path.string() + ": " + read.error().text, read.error().code);
        stream.finish(count);
    }
    if (auto read = read_rollups(path, all, retention_start(now, history_days)); !read)
        return platform::fail(read.error());
    // Starts at 1 for the header. A header and five rows, one a repeat and one expired, count 6
    // records against 1 + 3 kept, so the file is rewritten.
    std::size_t kept = 1;
    for (const auto& [host, hours_of_host] : all.hosts)
        kept += hours_of_host.size();
    if (kept == rows) return false;
    if (auto written = write_rollups(path, all); !written) return platform::fail(written.error());
    return true;
}

platform::Result<RollupSet> rollups_from_log(const std::filesystem::path& log_path) {
    RollupSet set;
    LocalTimeResolver resolver;
    // The instant of the last accepted row of any host, as the log's time order runs across hosts.
    std::optional<long long> previous;
    auto read = for_each_log_row(
        log_path, [&](const std::vector<std::string>& fields, std::string_view raw) {
            if (fields.size() < 4 || !is_valid_utf8(raw)) return;
            const auto civil = parse_log_timestamp(fields[0]);
            if (!civil) return;
            const auto echoes = row_echoes(fields);
            if (!echoes) return;
            const auto instants = resolver.instants(*civil);
            long long instant = 0;
            if (instants.empty()) {
                instant = resolver.instant_before_jump(*civil);
            } else if (instants.size() == 1 || !previous) {
                instant = instants.front();
            } else {
                // The log is written in time order, so a repeated time follows its neighbours.
                const auto next = std::find_if(instants.begin(), instants.end(), [&](long long t) {
                    // Say 02:30 came at instants A and A + 3600 s. After a row at A + 1500 (02:55
                    // in the first pass) the limit is A + 900, so A is too early and the second
                    // pass is taken; after a row at A + 300 the limit is A - 300 and A fits.
                    return t >= *previous - OVERLAP_SLACK_S;
                });
                instant = next != instants.end() ? *next : instants.back();
            }
            previous = instant;
            const bool up = fields[2] == "UP";
            // A latency that is no whole number counts as 0 ms; the probe itself still counts.
            const double latency = static_cast<double>(parse_u64(fields[3]).value_or(0));
            add_probe(set, fields[1], WallSeconds(seconds(instant)),
                      probe_of_row(up, latency, *echoes));
        });
    if (!read)
        return platform::fail(log_path.string() + ": " + read.error().text, read.error().code);
    return set;
}

}  // namespace hostlark
