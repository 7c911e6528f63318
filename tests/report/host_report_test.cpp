/*
 * Checks how the probes of one host are condensed into a report, and how a ping outcome becomes a
 * sample without losing its measured latency. Short builders make answered and lost probes, and a
 * table pairs lists of them with the figures expected. Unknown figures are empty optionals
 * throughout, so a missing value can never pass for a zero.
 */
#include "report/host_report.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/link_quality.h"

namespace hostlark::report {
namespace {

// By default one echo sent and answered, without jitter; the cases with several echoes per probe
// pass their own counts.
ProbeSample up(double latency_ms, std::uint32_t sent = 1, std::uint32_t received = 1,
               std::optional<double> jitter_ms = std::nullopt) {
    return ProbeSample{true, latency_ms, sent, received, jitter_ms};
}
// The latency of 0 is only a filler. It must stay out of the figures: 10, 30 and a lost probe have
// a median of 20, where counting the 0 would give 10.
ProbeSample down(std::uint32_t sent = 1) {
    return ProbeSample{false, 0, sent, 0, std::nullopt};
}

HostConfig host(std::string name, std::string group = "lab",
                std::optional<std::string> alias = std::nullopt) {
    return HostConfig{std::move(name), 1, std::move(group), std::move(alias)};
}

// Both must be known or both unknown. ASSERT_EQ leaves only this helper, so the caller goes on to
// the next figure; the tolerance absorbs the rounding of computed values such as 100.0 / 3.
void expect_figure(const std::optional<double>& actual, const std::optional<double>& expected,
                   const std::string& what) {
    ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
    if (expected) {
        EXPECT_NEAR(*actual, *expected, 1e-9) << what;
    }
}

// The cases fill this by position, so the order of the members matters: swapping two figures of
// the same type would still compile.
struct Expected {
    bool up;
    std::uint64_t sent, received;
    std::optional<double> last, loss, median, p95, jitter;
};

TEST(HostReport, SumsUpTheProbesWithTheProgramsFigures) {
    struct Case {
        std::string what;
        std::vector<ProbeSample> probes;
        Expected expected;
    };
    // In the worked example 4 probes of 5 echoes send 20, and 5 + 3 + 0 + 5 = 13 return, so 7 of
    // 20 are lost, 35 %. The answered latencies sorted are 10, 14, 21: the median is 14 and the
    // 95th percentile 21. With only 10 and 30 the median is their mean, 20. Without probes even
    // the loss is unknown, not 0 or 100.
    const std::vector<Case> cases{
        {"one answered probe", {up(12.3)}, {true, 1, 1, 12.3, 0, 12.3, 12.3, std::nullopt}},
        {"one lost probe",
         {down()},
         {false, 1, 0, std::nullopt, 100, std::nullopt, std::nullopt, std::nullopt}},
        // The README's worked example of the figures: four probes of five echoes.
        {"the worked example",
         {up(10, 5, 5, 2), up(21, 5, 3, 1.5), down(5), up(14, 5, 5, 1)},
         {true, 20, 13, 14, 35, 14, 21, 1.5}},
        // Up because some probe answered; the last latency is the last probe's alone.
        {"the last probe lost",
         {up(10), up(30), down()},
         {true, 3, 2, std::nullopt, 100.0 / 3, 20, 30, std::nullopt}},
        {"the first probe lost", {down(), up(7.5)}, {true, 2, 1, 7.5, 50, 7.5, 7.5, std::nullopt}},
        {"no probe",
         {},
         {false, 0, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        const HostReport r = host_report(host("10.0.0.1"), c.probes);
        EXPECT_EQ(r.up, c.expected.up) << c.what;
        // Lost probes count too, as this is the length of the whole list.
        EXPECT_EQ(r.probes, c.probes.size()) << c.what;
        EXPECT_EQ(r.sent, c.expected.sent) << c.what;
        EXPECT_EQ(r.received, c.expected.received) << c.what;
        expect_figure(r.last_ms, c.expected.last, c.what + ": last");
        expect_figure(r.loss_pct, c.expected.loss, c.what + ": loss");
        expect_figure(r.median_ms, c.expected.median, c.what + ": median");
        expect_figure(r.p95_ms, c.expected.p95, c.what + ": p95");
        expect_figure(r.jitter_ms, c.expected.jitter, c.what + ": jitter");
    }
}

// An empty group becomes "default", and a host without an alias is shown by its own name. An alias
// changes only the display name; the host field keeps the address.
TEST(HostReport, NamesTheHostAsTheTableDoes) {
    const HostReport plain = host_report(host("10.0.0.1", ""), std::vector{up(1)});
    EXPECT_EQ(plain.host, "10.0.0.1");
    EXPECT_EQ(plain.display_name, "10.0.0.1");
    EXPECT_EQ(plain.group, "default");
    const HostReport aliased =
        host_report(host("10.0.0.2", "office", "printer"), std::vector{up(1)});
    EXPECT_EQ(aliased.host, "10.0.0.2");
    EXPECT_EQ(aliased.display_name, "printer");
    EXPECT_EQ(aliased.group, "office");
}

// probe_sample rounds 12.3 to 12, while measured_sample keeps the fraction and otherwise agrees
// with it.
TEST(MeasuredSample, KeepsTheLatencyPingMeasuredWhereTheLogRoundsIt) {
    PingOutcome answered{"h", "", true, 12.3, 3, 3, {12.0, 12.3, 13.5}};
    EXPECT_EQ(probe_sample(answered).latency_ms, 12);
    const ProbeSample sample = measured_sample(answered);
    EXPECT_EQ(sample.latency_ms, 12.3);
    // Everything else is the model's reading: the jitter of the replies in arrival order.
    ASSERT_TRUE(sample.jitter_ms);
    // The replies 12.0, 12.3 and 13.5 differ from their neighbours by 0.3 and 1.2, which makes a
    // mean of 0.75.
    EXPECT_NEAR(*sample.jitter_ms, (0.3 + 1.2) / 2, 1e-9);
    EXPECT_EQ(sample.sent, 3u);
    EXPECT_EQ(sample.received, 3u);

    // Without a reply there is no latency to restore, so both conversions must give the same
    // sample.
    const PingOutcome lost{"h", "", false, 0, 3, 0, {}};
    EXPECT_EQ(measured_sample(lost), probe_sample(lost));
}

}  // namespace
}  // namespace hostlark::report
