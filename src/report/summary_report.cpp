/*
 * Turns the host summaries of one period into a table for a person, or into JSON or CSV for a
 * program. The table takes its rows from cells(), which rounds for reading and marks estimates,
 * and leaves the layout to aligned_columns. The JSON and CSV share MACHINE_DECIMALS, so a figure
 * has the same precision in both, and give durations as counts of seconds. An absent optional
 * stays distinct from zero in each form: "-" in the table, null in JSON, an empty field in CSV.
 */
#include "report/summary_report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "report/iso_time.h"
#include "report/numbers.h"
#include "report/printable.h"
#include "report/summary_period.h"
#include "report/text_columns.h"
#include "text/csv.h"

namespace hostlark::report {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t COLUMNS = 13;
// In the order of cells(). The shared array type rejects a cell too many, but one too few compiles
// and leaves the last column empty, and two swapped cells go unnoticed.
constexpr std::array<std::string_view, COLUMNS> HEADERS = {
    "HOST",   "NAME", "GROUP", "DATA",    "CHECKS", "UPTIME",     "MEAN",
    "MEDIAN", "P95",  "LOSS",  "OUTAGES", "DOWN",   "LAST OUTAGE"};
// The names read from the left, the figures line up on their right edge.
constexpr std::size_t FIRST_FIGURE = 3;
constexpr std::string_view UNKNOWN = "-";
constexpr std::string_view ESTIMATE_MARK = "~";

// Uptimes near 100 % differ in the second decimal.
constexpr int UPTIME_DECIMALS = 2;

// Zero-padded and without an offset, 16 characters for a four-digit year, so the times in a column
// line up. The formatting is bounded by the buffer's size.
std::string minute_text(const platform::LocalClock& clock) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02d:%02d", clock.year, clock.month,
                  clock.day, clock.hour, clock.minute);
    return buffer;
}

// An unknown value returns before the mark is considered, so an estimated host without a figure
// shows "-" and not "~-".
std::string milliseconds(const std::optional<double>& value, bool estimated = false) {
    if (!value) return std::string(UNKNOWN);
    return (estimated ? std::string(ESTIMATE_MARK) : std::string()) + fixed(*value, 1) + " ms";
}

std::string percent(const std::optional<double>& value, int decimals) {
    return value ? trimmed(*value, decimals) + "%" : std::string(UNKNOWN);
}

// What the outages may have taken of the period: "12m", "12m-14m", "12m or more". The upper
// bound is rounded up, so that it is never understated.
std::string down_text(const DurationBounds& down) {
    const std::string shortest = format_duration(down.shortest);
    if (!down.longest) return shortest + " or more";
    const std::string longest = format_duration(*down.longest, Rounding::Up);
    // Compared as texts, not as durations: two bounds that differ by less than the format shows
    // are printed once, as "12m" and not "12m-12m".
    return longest == shortest ? shortest : shortest + "-" + longest;
}

// One table row. Only the median and the p95 pass on the estimated flag; the mean is shown without
// a mark even when the flag is set.
std::array<std::string, COLUMNS> cells(const HostSummary& h) {
    return {printable(h.host),
            printable(h.display_name),
            printable(h.group),
            format_duration(h.covered),
            std::to_string(h.checks),
            percent(h.uptime_pct, UPTIME_DECIMALS),
            milliseconds(h.mean_ms),
            milliseconds(h.median_ms, h.estimated),
            milliseconds(h.p95_ms, h.estimated),
            percent(h.loss_pct, 1),
            std::to_string(h.outages),
            down_text(h.down),
            h.last_outage_start ? minute_text(*h.last_outage_start) : std::string(UNKNOWN)};
}

// Null rather than 0, which would read as a measured figure. Both arms are made Json because a
// conditional needs one common type.
Json number(const std::optional<double>& value) {
    return value ? Json(rounded(*value, MACHINE_DECIMALS)) : Json(nullptr);
}

Json time_or_null(const std::optional<platform::LocalClock>& clock) {
    return clock ? Json(iso8601(*clock)) : Json(nullptr);
}

// The names go in as they are, unlike in the table and the CSV: dump() escapes control characters
// and replaces invalid UTF-8. Json is the ordered kind, so the members are written in the order
// given here, which has to stay that of CSV_SUMMARY_HEADER.
Json host_object(const HostSummary& h) {
    return Json{{"host", h.host},
                {"display_name", h.display_name},
                {"group", h.group},
                {"covered_s", h.covered.count()},
                {"checks", h.checks},
                {"ups", h.ups},
                {"downs", h.downs},
                {"uptime_pct", number(h.uptime_pct)},
                {"mean_ms", number(h.mean_ms)},
                {"median_ms", number(h.median_ms)},
                {"p95_ms", number(h.p95_ms)},
                {"estimated", h.estimated},
                {"loss_pct", number(h.loss_pct)},
                {"outages", h.outages},
                {"down_shortest_s", h.down.shortest.count()},
                {"down_longest_s", h.down.longest ? Json(h.down.longest->count()) : Json(nullptr)},
                {"last_outage_start", time_or_null(h.last_outage_start)}};
}

// The CSV counterpart of number(): the same decimals, but as text, and empty where the JSON has
// null.
std::string field(const std::optional<double>& value) {
    return value ? trimmed(*value, MACHINE_DECIMALS) : std::string();
}

}  // namespace

std::string summary_table(const SummaryPeriod& period, std::span<const HostSummary> hosts) {
    std::vector<std::array<std::string, COLUMNS>> rows;
    rows.reserve(hosts.size());
    for (const HostSummary& host : hosts)
        rows.push_back(cells(host));

    std::string out = "The last " + since_text(period.length) + ": " + minute_text(period.from) +
                      " to " + minute_text(period.until) + "\n";
    out += aligned_columns(HEADERS, rows, FIRST_FIGURE);
    // The line explains the mark, so it needs a host that is estimated and has a median; the flag
    // alone, with the median shown as "-", does not bring it on.
    if (std::ranges::any_of(hosts, [](const HostSummary& h) { return h.estimated && h.median_ms; }))
        out += std::string(ESTIMATE_MARK) +
               " estimated from the hourly and daily roll-ups: the log does not reach back over "
               "the whole period\n";
    return out;
}

std::string summary_json(const SummaryPeriod& period, std::span<const HostSummary> hosts) {
    Json list = Json::array();
    for (const HostSummary& host : hosts)
        list.push_back(host_object(host));
    const Json summary{{"version", JSON_SUMMARY_VERSION},
                       {"from", iso8601(period.from)},
                       {"until", iso8601(period.until)},
                       {"period_s", period.length.count()},
                       {"hosts", std::move(list)}};
    // Replacing what is not UTF-8 instead of throwing: a host name is outside text.
    return summary.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string summary_csv(std::span<const HostSummary> hosts) {
    std::string out = std::string(CSV_SUMMARY_HEADER) + "\n";
    for (const HostSummary& h : hosts) {
        // Seventeen fields, matched to CSV_SUMMARY_HEADER by position only: a column added to the
        // header needs its field at the same place here and in host_object().
        out += csv_record({printable(h.host), printable(h.display_name), printable(h.group),
                           std::to_string(h.covered.count()), std::to_string(h.checks),
                           std::to_string(h.ups), std::to_string(h.downs), field(h.uptime_pct),
                           field(h.mean_ms), field(h.median_ms), field(h.p95_ms),
                           h.estimated ? "true" : "false", field(h.loss_pct),
                           std::to_string(h.outages), std::to_string(h.down.shortest.count()),
                           h.down.longest ? std::to_string(h.down.longest->count()) : "",
                           h.last_outage_start ? iso8601(*h.last_outage_start) : ""});
    }
    return out;
}

}  // namespace hostlark::report
