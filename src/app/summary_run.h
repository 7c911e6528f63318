#pragma once

#include "app/command_line.h"

namespace hostlark {

// --summary: a look at the past, not a run. It reads the configuration, the uptime log and the
// roll-ups as the history view and the outage list do, probes nothing, takes no terminal mode
// and no data-directory lock, and writes no file. Prints one line (text), object (JSON) or
// record (CSV) per host on standard output and returns 0, or 2 on an error said on standard
// error: an unusable configuration, no host to summarize, a --since longer than the history
// kept, output that could not be written.
int run_summary(const RunOptions& options, const SummaryMode& mode);

}  // namespace hostlark
