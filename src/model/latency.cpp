#include "model/latency.h"

#include <cmath>

namespace hostlark {

std::uint64_t whole_milliseconds(double latency_ms) {
    const double rounded = std::round(latency_ms);
    if (!(rounded > 0)) return 0;  // negatives and NaN
    // 2^64 is exact as a double; anything at or above it does not fit.
    if (rounded >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(rounded);
}

std::uint64_t history_sample(bool up, std::uint64_t whole_ms) {
    if (!up) return 0;
    return whole_ms == 0 ? 1 : whole_ms;
}

}  // namespace hostlark
