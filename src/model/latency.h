#pragma once

#include <cstdint>

namespace hostlark {

// A latency in whole milliseconds: the nearest whole number, halves away from zero, 0 for a
// negative value or NaN, saturated at the top. The history samples, the log rows and the
// latency column all round through this one function, so that what a probe showed live is
// what a restart rebuilds from the log.
std::uint64_t whole_milliseconds(double latency_ms);

// One history sample: 0 for no reply, otherwise the reply time in whole milliseconds but at
// least 1, so that a reply faster than half a millisecond is never taken for no reply.
std::uint64_t history_sample(bool up, std::uint64_t whole_ms);

}  // namespace hostlark
