/*
 * Builds a host's starting runtime state from its settings and works out its uptime percentage.
 */
#include "model/records.h"

#include "text/utf8.h"

namespace hostlark {

HostState new_host_state(const HostConfig& host) {
    HostState s;
    s.name = host.name;
    s.group = host.group;
    // A blank alias counts as none; any other is kept untrimmed.
    if (host.alias && !trim(*host.alias).empty()) s.alias = host.alias;
    s.interval_m = host.interval_m;
    return s;
}

double uptime_percent(const HostState& state) {
    if (state.checks == 0) return 0;
    return static_cast<double>(state.ups) / static_cast<double>(state.checks) * 100.0;
}

}  // namespace hostlark
