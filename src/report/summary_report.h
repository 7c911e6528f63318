#pragma once

#include <span>
#include <string>
#include <string_view>

#include "report/host_summary.h"

namespace hostlark::report {

// Raised when a key changes meaning or goes; new keys may come without it.
inline constexpr int JSON_SUMMARY_VERSION = 1;

inline constexpr std::string_view CSV_SUMMARY_HEADER =
    "host,display_name,group,covered_s,checks,ups,downs,uptime_pct,mean_ms,median_ms,p95_ms,"
    "estimated,loss_pct,outages,down_shortest_s,down_longest_s,last_outage_start";

// For a person: a line naming the period, a header and one line per host in aligned columns
// (HOST, NAME, GROUP, DATA, CHECKS, UPTIME, MEAN, MEDIAN, P95, LOSS, OUTAGES, DOWN, LAST
// OUTAGE), figures right-aligned, "-" for what is unknown, "~" before an estimated median and
// p95 and a line saying so when there is one. Names are made printable and measured in
// terminal columns.
std::string summary_table(const SummaryPeriod& period, std::span<const HostSummary> hosts);

// {"version", "from", "until" (ISO 8601 local times with their offset), "period_s", "hosts":
// [one object per host with the fields of CSV_SUMMARY_HEADER in its order: numbers, null when
// unknown, `estimated` a boolean, `last_outage_start` ISO 8601 or null]}, with a line break at
// the end. Text that is not UTF-8 becomes U+FFFD.
std::string summary_json(const SummaryPeriod& period, std::span<const HostSummary> hosts);

// CSV_SUMMARY_HEADER, then one record per host: the JSON's fields, an empty field for null,
// `estimated` as true or false. Names are made printable, so that no record holds a line break.
std::string summary_csv(std::span<const HostSummary> hosts);

}  // namespace hostlark::report
