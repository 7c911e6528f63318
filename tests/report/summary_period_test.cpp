/*
 * Checks the short notation for a period, such as "7d", in both directions: text to seconds and
 * seconds to text. The second test also feeds the text back to the parser where its notation
 * allows.
 */
#include "report/summary_period.h"

#include <gtest/gtest.h>

namespace hostlark::report {
namespace {

using namespace std::chrono_literals;
using std::chrono::days;
using std::chrono::seconds;

TEST(ParseSince, TakesAWholeNumberAndOneUnitWithinTheHistoryKept) {
    struct Case {
        const char* text;
        std::optional<seconds> expected;
    };
    // The longest period is 3660 days, which is also 87840 hours; 10 years of 365 days fit and 11
    // do not. 18446744073709551615 is the largest unsigned 64-bit number, so turning that many
    // minutes into seconds would wrap unless checked. Leading zeros are allowed; signs, spaces,
    // fractions and capital units are not.
    const Case cases[] = {
        {"90m", 90min},
        {"1m", 1min},
        {"8h", 8h},
        {"7d", days(7)},
        {"007d", days(7)},
        {"2w", days(14)},
        {"1y", days(365)},
        {"10y", days(3650)},
        {"3660d", days(3660)},
        {"87840h", days(3660)},
        // Longer than any history the configuration can keep, or wrapping on the way there.
        {"3661d", std::nullopt},
        {"11y", std::nullopt},
        {"99999999999999999999d", std::nullopt},
        {"18446744073709551615m", std::nullopt},
        {"0m", std::nullopt},
        {"0d", std::nullopt},
        {"", std::nullopt},
        {"d", std::nullopt},
        {"7", std::nullopt},
        {"7s", std::nullopt},
        {"7D", std::nullopt},
        {"7 d", std::nullopt},
        {" 7d", std::nullopt},
        {"+7d", std::nullopt},
        {"-7d", std::nullopt},
        {"1.5h", std::nullopt},
        {"1h30m", std::nullopt},
        {"7days", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_since(c.text), c.expected) << "'" << c.text << "'";
}

TEST(SinceText, NamesALengthInTheLargestUnitThatMeasuresItWhole) {
    struct Case {
        seconds length;
        const char* text;
    };
    // Weeks are read but not written, so 14 days give "14d". 400 days are no whole number of years
    // and stay in days, while 730 become "2y".
    const Case cases[] = {
        {90min, "90m"},    {2h, "2h"},          {days(7), "7d"},   {days(14), "14d"},
        {days(365), "1y"}, {days(400), "400d"}, {days(730), "2y"}, {90s, "90s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(since_text(c.length), c.text) << c.length.count();
        // The parser knows no seconds, so a length such as 90s has a text that cannot be read back
        // and is left out here.
        if (c.length >= MIN_SINCE && c.length % 60s == 0s) {
            EXPECT_EQ(parse_since(c.text), c.length) << c.text;
        }
    }
}

}  // namespace
}  // namespace hostlark::report
