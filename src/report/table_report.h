#pragma once

#include <span>
#include <string>

#include "report/host_report.h"

namespace hostlark::report {

// The report for a person: a header and one line per host in aligned columns (HOST, NAME,
// GROUP, STATE, LAST, LOSS, MEDIAN, P95, JITTER), figures right-aligned, "-" for what is
// unknown. Names are made printable and measured in terminal columns, so that wide characters
// keep the columns straight.
std::string table_report(std::span<const HostReport> hosts);

}  // namespace hostlark::report
