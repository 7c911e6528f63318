/*
 * Checks that a blank alias counts as none and that uptime is 0 before any check.
 */
#include <gtest/gtest.h>

#include "model/records.h"

namespace hostlark {
namespace {

TEST(Records, NewHostStateDropsBlankAlias) {
    EXPECT_FALSE(new_host_state(HostConfig{"h", 1, "", std::string(" \t")}).alias);
    // With other characters present, the alias keeps its outer spaces.
    EXPECT_EQ(new_host_state(HostConfig{"h", 1, "", std::string(" r ")}).alias, " r ");
}

TEST(Records, UptimePercent) {
    HostState h;
    EXPECT_EQ(uptime_percent(h), 0.0);
    h.checks = 3;
    h.ups = 2;
    EXPECT_NEAR(uptime_percent(h), 66.6667, 1e-3);
}

}  // namespace
}  // namespace hostlark
