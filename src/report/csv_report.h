#pragma once

#include <span>
#include <string>
#include <string_view>

#include "report/host_report.h"

namespace hostlark::report {

inline constexpr std::string_view CSV_REPORT_HEADER =
    "host,display_name,group,state,last_ms,loss_pct,median_ms,p95_ms,jitter_ms,probes,sent,"
    "received";

// The header, then one record per host: the fields of the JSON report, an empty field for an
// unknown figure. Names are made printable, so that no record holds a line break.
std::string csv_report(std::span<const HostReport> hosts);

}  // namespace hostlark::report
