#pragma once

#include <cstdint>

namespace hostlark {

// A latency in whole milliseconds: the nearest whole number, halves away from zero, 0 for a
// negative value or NaN, saturated at the top. The history samples, the log rows and the
// latency column all round through this one function, so that what a probe showed live is
// what a restart rebuilds from the log.
std::uint64_t whole_milliseconds(double latency_ms);

}  // namespace hostlark
