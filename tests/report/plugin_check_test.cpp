/*
 * Checks the parts of a monitoring plugin's answer: reading the limits, judging a host against
 * them and writing the one line of output. A builder makes hosts from just a round-trip time and a
 * loss, and tables of cases walk along the edges of the limits. The line has a part for people
 * and, after a '|', performance data for programs, so text from outside must not bring in a '|' or
 * a line break of its own.
 */
#include "report/plugin_check.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace hostlark::report {
namespace {

// U+FFFD in UTF-8, expected wherever a character would upset the output line.
const std::string REPLACEMENT = "\xEF\xBF\xBD";

// A host whose probes came to this rtt (the median) and loss; no rtt is a host that never
// answered.
HostReport seen(std::optional<double> rtt, double loss) {
    HostReport r;
    r.host = "10.0.0.1";
    r.display_name = "10.0.0.1";
    r.group = "lab";
    // Up follows from the round-trip time, so a host without one is down and has no latency at
    // all.
    r.up = rtt.has_value();
    r.probes = 1;
    r.median_ms = rtt;
    r.last_ms = rtt;
    r.p95_ms = rtt;
    r.loss_pct = loss;
    return r;
}

// The latency comes first, then the loss with at most one percent sign. Anything left over makes
// the whole text invalid.
TEST(ParseThresholds, TakesALatencyAndALossPercentage) {
    struct Case {
        std::string text;
        std::optional<Thresholds> expected;
    };
    // The loss may reach 100 but not pass it, while 1000 is fine as a latency. "inf" and "nan" are
    // listed because common number parsers accept them, and a comparison with nan is always false.
    const std::vector<Case> cases{
        {"200,20", Thresholds{200, 20}},
        {"200,20%", Thresholds{200, 20}},
        {"150.5,2.5", Thresholds{150.5, 2.5}},
        {"0,0", Thresholds{0, 0}},
        {"1000,100", Thresholds{1000, 100}},
        {"200", std::nullopt},
        {"200,", std::nullopt},
        {",20", std::nullopt},
        {"200,101", std::nullopt},
        {"200,100.5%", std::nullopt},
        {"-1,20", std::nullopt},
        {"200,-1", std::nullopt},
        {"200,20,5", std::nullopt},
        {"200;20", std::nullopt},
        {"200 ,20", std::nullopt},
        {"200ms,20", std::nullopt},
        {"200,20%%", std::nullopt},
        {"inf,20", std::nullopt},
        {"nan,20", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_thresholds(c.text), c.expected) << c.text;
}

// Around each edge of the defaults (200,20 and 500,60): a figure equal to a limit does not
// pass it.
TEST(CheckStatus, PassesALimitOnlyAboveIt) {
    struct Case {
        std::optional<double> rtt;
        double loss;
        CheckStatus expected;
    };
    // With a warning above 200 ms or 20 % and critical above 500 ms or 60 %, the pair 500 and 60
    // is still a warning: both figures pass the first limits and only equal the second. 600 ms
    // with 30 % is critical through its latency alone.
    const std::vector<Case> cases{
        {0, 0, CheckStatus::Ok},
        {12.3, 0, CheckStatus::Ok},
        {200, 20, CheckStatus::Ok},
        {200.001, 0, CheckStatus::Warning},
        {12, 20.001, CheckStatus::Warning},
        {500, 60, CheckStatus::Warning},
        {500.001, 0, CheckStatus::Critical},
        {12, 60.001, CheckStatus::Critical},
        // Either figure decides, and the worse one wins.
        {600, 0, CheckStatus::Critical},
        {250, 80, CheckStatus::Critical},
        {600, 30, CheckStatus::Critical},
        {250, 10, CheckStatus::Warning},
        // No reply at all is critical, whatever the limits say of the loss.
        {std::nullopt, 100, CheckStatus::Critical},
    };
    for (const auto& c : cases)
        EXPECT_EQ(check_status(seen(c.rtt, c.loss), DEFAULT_WARNING, DEFAULT_CRITICAL), c.expected)
            << "rtt " << (c.rtt ? std::to_string(*c.rtt) : "unknown") << ", loss " << c.loss;

    // Limits of 0 allow nothing but a perfect answer.
    EXPECT_EQ(check_status(seen(0, 0), {0, 0}, {0, 0}), CheckStatus::Ok);
    // 0.001 ms passes the warning limit of 0 but not the critical limit of 1.
    EXPECT_EQ(check_status(seen(0.001, 0), {0, 0}, {1, 0}), CheckStatus::Warning);
    // A loss of 0.5 % passes both limits of 0, and critical takes precedence over warning.
    EXPECT_EQ(check_status(seen(0, 0.5), {0, 0}, {0, 0}), CheckStatus::Critical);
}

// A quote inside the label is written twice so that it does not end the label. A label of two
// quotes thus becomes four, and the enclosing pair makes six.
TEST(PerfLabel, QuotesTheLabelAndDoublesItsQuotes) {
    struct Case {
        std::string label, expected;
    };
    const std::vector<Case> cases{
        {"rtt", "'rtt'"}, {"round trip", "'round trip'"},
        {"a=b", "'a=b'"}, {"it's", "'it''s'"},
        {"''", "''''''"}, {"", "''"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(perf_label(c.label), c.expected);
}

TEST(CheckLine, StatesTheResultAndItsPerformanceData) {
    HostReport aliased = seen(12.3, 0);
    aliased.display_name = "gateway";
    // A loss with endless decimals, to show the two roundings: 33.3% in the part for people and
    // 33.333% in the performance data.
    HostReport lossy = seen(13.2, 100.0 / 3);
    HostReport hostile = seen(1, 0);
    hostile.host = "a|b\nc";
    // With the display name equal to the host, the line gives the name once, without the host in
    // brackets.
    hostile.display_name = hostile.host;
    struct Case {
        HostReport host;
        Thresholds warning, critical;
        std::string expected;
    };
    // Each performance entry reads value, warning, critical, minimum and, for the loss, maximum,
    // separated by semicolons. The text for people keeps one decimal of the latency while the data
    // drops trailing zeros, so 250 appears as "250.0 ms" and as "250ms".
    const std::vector<Case> cases{
        {seen(12.3, 0), DEFAULT_WARNING, DEFAULT_CRITICAL,
         "PING OK - 10.0.0.1: rtt 12.3 ms, loss 0% | 'rtt'=12.3ms;200;500;0 "
         "'loss'=0%;20;60;0;100\n"},
        {seen(250, 0), DEFAULT_WARNING, DEFAULT_CRITICAL,
         "PING WARNING - 10.0.0.1: rtt 250.0 ms, loss 0% | 'rtt'=250ms;200;500;0 "
         "'loss'=0%;20;60;0;100\n"},
        {lossy,
         {100, 10.5},
         {150.25, 50},
         "PING WARNING - 10.0.0.1: rtt 13.2 ms, loss 33.3% | 'rtt'=13.2ms;100;150.25;0 "
         "'loss'=33.333%;10.5;50;0;100\n"},
        // An unknown value is U, as the guidelines have it.
        {seen(std::nullopt, 100), DEFAULT_WARNING, DEFAULT_CRITICAL,
         "PING CRITICAL - 10.0.0.1: no reply, loss 100% | 'rtt'=U;200;500;0 "
         "'loss'=100%;20;60;0;100\n"},
        {aliased, DEFAULT_WARNING, DEFAULT_CRITICAL,
         "PING OK - gateway (10.0.0.1): rtt 12.3 ms, loss 0% | 'rtt'=12.3ms;200;500;0 "
         "'loss'=0%;20;60;0;100\n"},
        // A '|' would start the performance data early and a line break end the output.
        {hostile, DEFAULT_WARNING, DEFAULT_CRITICAL,
         "PING OK - a" + REPLACEMENT + "b" + REPLACEMENT +
             "c: rtt 1.0 ms, loss 0% | 'rtt'=1ms;200;500;0 'loss'=0%;20;60;0;100\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(check_line(c.host, c.warning, c.critical), c.expected);
}

// The reason may quote what the user typed, so it is cleaned like a host name.
TEST(UnknownLine, IsOneLineWhateverTheReason) {
    EXPECT_EQ(unknown_line("option '-w' needs a value"),
              "PING UNKNOWN - option '-w' needs a value\n");
    // The '|' and the line break each become one replacement; the only line break left is the one
    // that ends the line.
    EXPECT_EQ(unknown_line("'x|y\n' is never given to ping"),
              "PING UNKNOWN - 'x" + REPLACEMENT + "y" + REPLACEMENT + "' is never given to ping\n");
}

}  // namespace
}  // namespace hostlark::report
