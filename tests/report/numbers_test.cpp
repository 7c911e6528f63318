/*
 * Checks the number formatting of the reports: a fixed count of decimals, the same without
 * trailing zeros, and rounding that gives a number back.
 */
#include "report/numbers.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace hostlark::report {
namespace {

TEST(Numbers, RoundHalvesAwayFromZeroAndWriteNoNoise) {
    struct Case {
        double value;
        int decimals;
        std::string fixed, trimmed;
    };
    // 0.25 and 2.5 are exact in binary and so true halves: rounding them to even would give 0.2
    // and 2 instead of 0.3 and 3. Trimming also drops a bare decimal point, so 12.0 becomes "12",
    // but leaves the zeros of 200 alone.
    const std::vector<Case> cases{
        {12.3, 1, "12.3", "12.3"},
        {12, 1, "12.0", "12"},
        {200, 3, "200.000", "200"},
        {0, 3, "0.000", "0"},
        {1.0 / 3, 3, "0.333", "0.333"},
        {100.0 / 3, 1, "33.3", "33.3"},
        {0.25, 1, "0.3", "0.3"},
        {2.5, 0, "3", "3"},
        {0.0005, 3, "0.001", "0.001"},
        // The mean of 12.3 and 14.1 is not quite 13.2 in binary.
        {(12.3 + 14.1) / 2, 3, "13.200", "13.2"},
        {120.5, 3, "120.500", "120.5"},
        // A value that rounds to nothing is 0, never "-0".
        {-0.0001, 3, "0.000", "0"},
        {1e6, 1, "1000000.0", "1000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixed(c.value, c.decimals), c.fixed) << c.value;
        EXPECT_EQ(trimmed(c.value, c.decimals), c.trimmed) << c.value;
    }
    // Compared exactly, since the result should be the double nearest to 13.2.
    EXPECT_EQ(rounded((12.3 + 14.1) / 2, 3), 13.2);
}

}  // namespace
}  // namespace hostlark::report
