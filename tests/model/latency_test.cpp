/*
 * Runs whole_milliseconds over a table of doubles that covers plain rounding, negative and
 * non-finite input, and both sides of the 64-bit limit.
 */
#include "model/latency.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace hostlark {
namespace {

TEST(WholeMilliseconds, NearestWholeNumberHalvesAwayFromZeroSaturated) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 2^53 + 1 has no double of its own, so the literal 9007199254740993.0 already ends in 992
    // before the call. 2^63 fits std::uint64_t but not std::int64_t, so a detour through a signed
    // integer would fail on that row.
    const std::vector<std::pair<double, std::uint64_t>> cases{
        {14, 14},
        {1, 1},
        {0, 0},
        {0.4, 0},
        {0.5, 1},
        {2.5, 3},
        {3.5, 4},
        {14.49, 14},
        {-0.4, 0},
        {-0.5, 0},
        {-7, 0},
        {nan, 0},
        {-inf, 0},
        {9007199254740993.0, 9007199254740992u},
        {9223372036854775808.0, 9223372036854775808u},
        {18446744073709549568.0, 18446744073709549568u},  // the largest double below 2^64
        {18446744073709551616.0, UINT64_MAX},
        {1e300, UINT64_MAX},
        {inf, UINT64_MAX},
    };
    for (const auto& [latency, sample] : cases)
        EXPECT_EQ(whole_milliseconds(latency), sample) << latency;
}

}  // namespace
}  // namespace hostlark
