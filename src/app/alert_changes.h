#pragma once

#include <string>

#include "alerts/notice.h"
#include "model/app.h"
#include "monitor/host_state.h"

namespace hostlark {

// A host's confirmed change as the alerting tells it, with the host's figures now; `time` is
// the local time it was confirmed at.
alerts::HostChange host_change(const App& app, const HostAlert& alert, std::string time);

}  // namespace hostlark
