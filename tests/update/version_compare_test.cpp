#include "update/version_compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hostlark {
namespace {

// Release tags as the API gives them, against the running 0.1.8: what the check would
// announce, and whether it is newer.
TEST(VersionCompare, TagsAgainstTheRunningVersion) {
    struct Case {
        std::string tag;
        std::string version;
        bool newer;
    };
    for (const auto& c : std::vector<Case>{
             {"v0.1.9", "0.1.9", true},
             {"v0.2", "0.2", true},
             {"vv1.0.0", "1.0.0", true},
             {"V1.2.3", "V1.2.3", true},  // "V1" is dropped: compares as 2.3
             {"0.1.8", "0.1.8", false},
             {"v0.1.8", "0.1.8", false},
             {"0.1.8.1", "0.1.8.1", true},
             {"0.1.8.0", "0.1.8.0", false},
             {"0.2.0-rc1", "0.2.0-rc1", true},  // compares as 0.2
             {"0.1.7", "0.1.7", false},
             {"0.1.10", "0.1.10", true},
             {"v", "", false},
             {"release", "release", false},
         }) {
        SCOPED_TRACE(c.tag);
        const auto version = std::string(without_leading_v(c.tag));
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(is_newer("0.1.8", version), c.newer);
    }
}

TEST(VersionCompare, PiecesThatAreNotNumbersDropOut) {
    struct Case {
        std::string current, latest;
        bool newer;
    };
    for (const auto& c : std::vector<Case>{
             {"1.2", "1.2.0", false},
             {"1.2.0", "1.2", false},
             {"1.2", "1.2.1", true},
             {"1.+3", "1.3", false},  // a leading "+" is allowed
             {"1.3", "1.+4", true},
             {"1..3", "1.3", false},                 // the empty piece drops out
             {"4294967295", "4294967296.1", false},  // too big for 32 bits: compares as 1
             {"1", "4294967295", true},
             {"1.2.x", "1.2", false},
             {"1.a.3", "1.4", true},  // 1.3 against 1.4
             {"1.-3", "1", false},
             {"", "0.0.1", true},
             {"", "", false},
         }) {
        EXPECT_EQ(is_newer(c.current, c.latest), c.newer) << c.current << " vs " << c.latest;
    }
}

}  // namespace
}  // namespace hostlark
