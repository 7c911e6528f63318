#pragma once

#include "app/command_line.h"

namespace hostlark {

// --report and --check: a look, not a run. They read the configuration and probe with it as
// the screen would, but take no terminal mode and no data-directory lock (so they work beside
// a running hostlark) and write no data file. Each returns the process exit status.

// Prints the report on standard output: 0 when every host answered, 1 when one did not, 2 on
// an error (said on standard error): an unusable configuration, no host to report on, probes
// that could not be started, output that could not be written.
int run_report(const RunOptions& options, const ReportMode& mode);

// Prints the plugin's line on standard output and returns its state: 0 OK, 1 WARNING,
// 2 CRITICAL, 3 UNKNOWN (an unusable configuration, a name ping is never given, probes that
// could not be started).
int run_check(const RunOptions& options, const CheckMode& mode);

// A usage error of a check, told as its UNKNOWN state: 3.
int run_check_usage_error(const UsageError& error);

}  // namespace hostlark
