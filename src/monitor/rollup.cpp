#include "monitor/rollup.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <span>
#include <tuple>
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

using std::chrono::days;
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

// Enough for a few rows however long their host names.
constexpr std::size_t FILE_END_BYTES = 16384;

// Summed in 64 bits, because 21 counts of 32 bits each can exceed 32 bits together.
std::uint64_t bucket_total(const Rollup& r) {
    std::uint64_t total = 0;
    for (std::uint32_t count : r.buckets)
        total += count;
    return total;
}

// The counts a row can hold for one host's period; anything else is a broken or torn row.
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

std::optional<Rollup> parse_counts(std::span<const std::string_view, ROLLUP_FIELDS> fields) {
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
        if (!value || *value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        r.buckets[i] = static_cast<std::uint32_t>(*value);
    }
    if (!consistent(r)) return std::nullopt;
    return r;
}

// A row of the file, read whole: its host, period and counts. The host's text lives in the
// row's bytes or the reader's fields, until the next row is read.
struct RollupRow {
    std::string_view host;
    WallSeconds start;
    Rollup rollup;
};

// Reads rows one after another. Most rows hold no quote, and are split where they lie; and
// rows come grouped by their period, whose text is read once for the group.
class RowReader {
  public:
    explicit RowReader(RollupPeriod period) : period_(period) {}

    std::optional<RollupRow> parse(std::string_view raw) {
        std::array<std::string_view, ROLLUP_FIELDS> views;
        if (raw.find('"') == std::string_view::npos) {
            std::size_t n = 0, pos = 0;
            for (;;) {
                if (n == ROLLUP_FIELDS) return std::nullopt;
                const auto comma = raw.find(',', pos);
                views[n++] = raw.substr(pos, comma - pos);
                if (comma == std::string_view::npos) break;
                pos = comma + 1;
            }
            if (n != ROLLUP_FIELDS) return std::nullopt;
        } else {
            split_csv_fields(raw, fields_);
            if (fields_.size() != ROLLUP_FIELDS) return std::nullopt;
            for (std::size_t i = 0; i < ROLLUP_FIELDS; ++i)
                views[i] = fields_[i];
        }
        if (!is_valid_utf8(views[1])) return std::nullopt;
        const auto start = start_of(views[0]);
        if (!start) return std::nullopt;
        auto counts = parse_counts(views);
        if (!counts) return std::nullopt;
        return RollupRow{views[1], *start, *counts};
    }

  private:
    std::optional<WallSeconds> start_of(std::string_view text) {
        if (text != last_text_) {
            last_text_.assign(text);
            last_start_ = parse_period_text(text, period_);
        }
        return last_start_;
    }

    RollupPeriod period_;
    std::vector<std::string> fields_;
    std::string last_text_;
    std::optional<WallSeconds> last_start_;
};

std::size_t period_text_size(RollupPeriod period) {
    return period == RollupPeriod::Day ? 10 : 17;
}

// Rows of other hosts are passed over by their bytes, before the row is split into fields:
// the history view of one host reads a file of every host's periods.
bool may_be_host(std::string_view raw, RollupPeriod period, std::string_view encoded_host) {
    const std::size_t at = period_text_size(period) + 1;
    if (raw.size() <= at) return false;
    // A quoted field another program wrote may spell the name otherwise: read it whole.
    if (raw[at] == '"') return true;
    return raw.substr(at, encoded_host.size()) == encoded_host &&
           raw.size() > at + encoded_host.size() && raw[at + encoded_host.size()] == ',';
}

// The rows of `set`'s periods before `before`, oldest period first, so that a file's first
// row is its oldest.
std::string rows_of(const RollupSet& set, WallSeconds before) {
    std::vector<std::tuple<WallSeconds, const std::string*, const Rollup*>> rows;
    for (const auto& [host, periods] : set.hosts)
        for (const auto& [start, rollup] : periods)
            if (start < before) rows.emplace_back(start, &host, &rollup);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    std::string out;
    for (const auto& [start, host, rollup] : rows)
        out += rollup_row(*host, start, *rollup, set.period);
    return out;
}

platform::Error in_file(const std::filesystem::path& path, const platform::Error& error) {
    return platform::Error(path.string() + ": " + error.text, error.code);
}

platform::Result<void> append_rows(const std::filesystem::path& path, const std::string& rows,
                                   RollupPeriod period) {
    if (rows.empty()) return {};
    const std::string header = rollup_header(period);
    if (auto created = platform::create_new_file(path, header); !created)
        return platform::fail(in_file(path, created.error()));
    if (auto appended = platform::append_line(path, rows, header, ROLLUP_WRITE_PATIENCE); !appended)
        return platform::fail(in_file(path, appended.error()));
    return {};
}

// The periods of the rows that read in `text`, in file order. A piece from the middle of the
// file starts inside a row: only lines after its first line break count there.
std::vector<WallSeconds> periods_in(std::string_view text, RollupPeriod period, bool from_start) {
    std::vector<WallSeconds> found;
    RowReader reader(period);
    std::size_t pos = 0;
    if (!from_start) {
        const auto first_break = text.find('\n');
        pos = first_break == std::string_view::npos ? text.size() : first_break + 1;
    }
    bool header = from_start;
    while (pos < text.size()) {
        const auto end = text.find('\n', pos);
        // A line the piece cut off, or one still being written.
        if (end == std::string_view::npos) break;
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (std::exchange(header, false) || line.empty()) continue;
        if (auto row = reader.parse(line))
            found.push_back(row->start);
        else
            found.push_back(WallSeconds::min());
    }
    return found;
}

}  // namespace

std::string rollup_header(RollupPeriod period) {
    std::string header = period == RollupPeriod::Day ? "Day" : "Hour";
    header += ",Host,Probes,Up,Sent,Received,LatencySumMs,MinMs,MaxMs";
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

std::string period_text(WallSeconds start, RollupPeriod period) {
    return period == RollupPeriod::Day ? hour_text(start).substr(0, 10) : hour_text(start);
}

std::optional<WallSeconds> parse_period_text(std::string_view text, RollupPeriod period) {
    if (period == RollupPeriod::Hour) return parse_hour_text(text);
    if (text.size() != 10) return std::nullopt;
    return parse_hour_text(std::string(text) + "T00:00Z");
}

std::string rollup_row(std::string_view host, WallSeconds start, const Rollup& r,
                       RollupPeriod period) {
    std::string row = period_text(start, period);
    row += ',';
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

namespace {

// Each row of the file that reads, with its bytes (line ending excluded); rows of hosts other
// than `host`, when one is given, are passed over before they are split.
template <class Visit>
platform::Result<void> scan_rows(const std::filesystem::path& path, RollupPeriod period,
                                 std::optional<std::string_view> host, Visit&& visit) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && !ec) return {};
    std::string encoded_host;
    if (host) append_csv_field(encoded_host, *host);
    csv::RecordStream stream;
    RowReader reader(period);
    bool header = true;
    auto on_record = [&](std::string_view raw, bool malformed) {
        if (std::exchange(header, false) || malformed) return;
        if (host && !may_be_host(raw, period, encoded_host)) return;
        auto row = reader.parse(raw);
        if (row && (!host || row->host == *host)) visit(raw, *row);
    };
    auto read = platform::read_file_pieces(
        path, [&](std::string_view piece) { stream.feed(piece, on_record); });
    if (!read) return platform::fail(in_file(path, read.error()));
    stream.finish(on_record);
    return {};
}

// Rewrites the file with the rows from `first_kept` on that read, as they were: one row at a
// time, so that a month of a thousand hosts' hours is never held as roll-ups.
platform::Result<void> rewrite_from(const std::filesystem::path& path, RollupPeriod period,
                                    WallSeconds first_kept) {
    std::string kept = rollup_header(period);
    // Grown by doubling, the text would hold up to three times the file while it moves.
    std::error_code ec;
    if (const auto size = std::filesystem::file_size(path, ec); !ec)
        kept.reserve(static_cast<std::size_t>(size));
    auto scanned =
        scan_rows(path, period, std::nullopt, [&](std::string_view raw, const RollupRow& row) {
            if (row.start < first_kept) return;
            kept += raw;
            kept += '\n';
        });
    if (!scanned) return scanned;
    auto written = platform::write_file_atomically(path, kept, ROLLUP_WRITE_PATIENCE);
    if (!written) return platform::fail(in_file(path, written.error()));
    return {};
}

}  // namespace

platform::Result<void> for_each_rollup(
    const std::filesystem::path& path, RollupPeriod period,
    const std::function<void(std::string_view host, WallSeconds start, const Rollup&)>& visit,
    std::optional<std::string_view> host) {
    return scan_rows(path, period, host, [&](std::string_view, const RollupRow& row) {
        visit(row.host, row.start, row.rollup);
    });
}

platform::Result<void> read_rollups(const std::filesystem::path& path, RollupSet& set,
                                    WallSeconds first_kept, std::optional<std::string_view> host) {
    return for_each_rollup(
        path, set.period,
        [&](std::string_view name, WallSeconds start, const Rollup& rollup) {
            if (start < first_kept) return;
            merge_rollup(periods_of(set, name)[period_start(start, set.period)], rollup);
        },
        host);
}

platform::Result<void> append_ended_hours(const std::filesystem::path& path, RollupSet& pending,
                                          WallSeconds now) {
    const WallSeconds open_hour = now == WallSeconds::max() ? now : hour_start(now);
    if (auto appended = append_rows(path, rows_of(pending, open_hour), pending.period); !appended)
        return appended;
    (void)take_periods_before(pending, open_hour);
    return {};
}

platform::Result<void> write_rollups(const std::filesystem::path& path, const RollupSet& set) {
    auto written = platform::write_file_atomically(
        path, rollup_header(set.period) + rows_of(set, WallSeconds::max()), ROLLUP_WRITE_PATIENCE);
    if (!written) return platform::fail(in_file(path, written.error()));
    return {};
}

std::optional<WallSeconds> first_period_in_file(const std::filesystem::path& path,
                                                RollupPeriod period) {
    auto head = platform::read_file_end(path, platform::FileEnd::Start, FILE_END_BYTES);
    if (!head) return std::nullopt;
    std::optional<WallSeconds> first;
    bool header = true;
    bool settled = false;
    RowReader reader(period);
    csv::RecordStream stream;
    auto on_record = [&](std::string_view raw, bool malformed) {
        if (std::exchange(header, false) || std::exchange(settled, true)) return;
        auto row = malformed ? std::nullopt : reader.parse(raw);
        first = row ? row->start : WallSeconds::min();
    };
    // Of a piece of the file, only records that end inside it: its end may cut one off.
    stream.feed(*head, on_record);
    if (head->size() < FILE_END_BYTES) stream.finish(on_record);
    if (first) return first;
    // Something after the header that is no row, such as a quote left open.
    const auto header_end = head->find('\n');
    if (header_end != std::string::npos &&
        head->find_first_not_of("\r\n", header_end) != std::string::npos)
        return WallSeconds::min();
    return std::nullopt;
}

std::optional<WallSeconds> last_period_in_file(const std::filesystem::path& path,
                                               RollupPeriod period) {
    auto tail = platform::read_file_end(path, platform::FileEnd::End, FILE_END_BYTES);
    if (!tail) return std::nullopt;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    const bool whole = !ec && size <= tail->size();
    std::optional<WallSeconds> last;
    for (WallSeconds start : periods_in(*tail, period, whole))
        if (start != WallSeconds::min()) last = start;
    return last;
}

platform::Result<TierUpkeep> keep_rollup_tiers(const RollupPaths& paths, WallSeconds now,
                                               int history_days) {
    TierUpkeep done;
    const int hour_days = std::min(HOUR_KEEP_DAYS, history_days);
    const WallSeconds hours_kept = tier_keep_start(now, hour_days);
    const WallSeconds days_kept = tier_keep_start(now, history_days);
    if (auto first = first_period_in_file(paths.hours, RollupPeriod::Hour);
        first && *first < hours_kept) {
        RollupSet moved{RollupPeriod::Day};
        const bool keeps_days = history_days > hour_days;
        // The days go first: a failure after them leaves the hours, which the next upkeep
        // moves again without adding what the days file has already.
        if (keeps_days) {
            auto summed = scan_rows(
                paths.hours, RollupPeriod::Hour, std::nullopt,
                [&](std::string_view, const RollupRow& row) {
                    if (row.start < hours_kept && row.start >= days_kept)
                        merge_rollup(
                            periods_of(moved, row.host)[period_start(row.start, RollupPeriod::Day)],
                            row.rollup);
                });
            if (!summed) return platform::fail(summed.error());
            if (auto newest = last_period_in_file(paths.days, RollupPeriod::Day))
                (void)take_periods_before(moved, *newest + days(1));
            if (auto appended =
                    append_rows(paths.days, rows_of(moved, WallSeconds::max()), RollupPeriod::Day);
                !appended)
                return platform::fail(appended.error());
            done.days_appended = !moved.empty();
        }
        if (auto rewritten = rewrite_from(paths.hours, RollupPeriod::Hour, hours_kept); !rewritten)
            return platform::fail(rewritten.error());
        done.hours_rewritten = true;
    }
    if (auto first = first_period_in_file(paths.days, RollupPeriod::Day);
        first && *first < days_kept) {
        if (auto rewritten = rewrite_from(paths.days, RollupPeriod::Day, days_kept); !rewritten)
            return platform::fail(rewritten.error());
        done.days_rewritten = true;
    }
    return done;
}

platform::Result<RollupSet> rollups_from_log(const std::filesystem::path& log_path) {
    RollupSet set;
    LocalTimeResolver resolver;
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
                    return t >= *previous - OVERLAP_SLACK_S;
                });
                instant = next != instants.end() ? *next : instants.back();
            }
            previous = instant;
            const bool up = fields[2] == "UP";
            const double latency = static_cast<double>(parse_u64(fields[3]).value_or(0));
            add_probe(set, fields[1], WallSeconds(seconds(instant)),
                      probe_of_row(up, latency, *echoes));
        });
    if (!read) return platform::fail(in_file(log_path, read.error()));
    return set;
}

platform::Result<bool> rebuild_missing_rollups(const std::filesystem::path& hours_path,
                                               const std::filesystem::path& log_path) {
    std::error_code ec;
    if (std::filesystem::exists(hours_path, ec) || ec) return false;
    auto rebuilt = rollups_from_log(log_path);
    if (!rebuilt) return platform::fail(rebuilt.error());
    if (auto written = write_rollups(hours_path, *rebuilt); !written)
        return platform::fail(written.error());
    return true;
}

}  // namespace hostlark
