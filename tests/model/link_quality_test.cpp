#include "model/link_quality.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace hostlark {
namespace {

using Values = std::vector<double>;

void expect_near(const std::optional<double>& actual, const std::optional<double>& expected,
                 const std::string& what) {
    ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
    if (expected) {
        EXPECT_NEAR(*actual, *expected, 1e-9) << what;
    }
}

TEST(Median, MiddleValueOrMeanOfTheMiddleTwo) {
    const std::vector<std::pair<Values, std::optional<double>>> cases{
        {{}, std::nullopt},
        {{5}, 5},
        {{3, 1, 2}, 2},
        {{4, 1, 3, 2}, 2.5},
        {{1, 1, 1, 100}, 1},
        {{7, 3}, 5},
        {{0.5, 0.25, 10, 0.75, 4}, 0.75},
    };
    for (const auto& [values, expected] : cases)
        expect_near(median(values), expected, ::testing::PrintToString(values));
}

// The textbook examples of the nearest-rank method, and the ten samples of a short history:
// their 95th percentile is the largest, not the 9.5th of some interpolation, nor 0.
TEST(NearestRankPercentile, TextbookValues) {
    struct Case {
        Values values;
        unsigned percent;
        std::optional<double> expected;
    };
    const Values five{15, 20, 35, 40, 50};
    const Values ten{3, 6, 7, 8, 8, 10, 13, 15, 16, 20};
    const Values ten_shuffled{16, 3, 20, 8, 6, 15, 8, 13, 7, 10};
    Values twenty;
    for (int i = 20; i >= 1; --i)
        twenty.push_back(i);
    const std::vector<Case> cases{
        {five, 5, 15},
        {five, 30, 20},
        {five, 40, 20},
        {five, 50, 35},
        {five, 100, 50},
        {ten, 25, 7},
        {ten, 50, 8},
        {ten, 75, 15},
        {ten, 100, 20},
        {ten_shuffled, 95, 20},
        {ten, 90, 16},
        {ten, 0, 3},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 95, 10},
        {twenty, 95, 19},
        {twenty, 96, 20},
        {{42}, 95, 42},
        {{}, 95, std::nullopt},
    };
    for (const auto& c : cases)
        expect_near(nearest_rank_percentile(c.values, c.percent), c.expected,
                    "p" + std::to_string(c.percent) + " of " + ::testing::PrintToString(c.values));
}

// The sample standard deviation divides by n - 1: {2,4,4,4,5,5,7,9} has a population
// deviation of exactly 2, and a sample one of sqrt(32 / 7).
TEST(SampleStandardDeviation, TextbookValues) {
    const std::vector<std::pair<Values, std::optional<double>>> cases{
        {{2, 4, 4, 4, 5, 5, 7, 9}, std::sqrt(32.0 / 7.0)},
        {{1, 2, 3, 4}, std::sqrt(5.0 / 3.0)},
        {{5, 5}, 0},
        {{10, 20}, std::sqrt(50.0)},
        {{7}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [values, expected] : cases)
        expect_near(sample_standard_deviation(values), expected, ::testing::PrintToString(values));
}

// Neighbours in the order given: {10, 30, 12, 11} differ by 20, 18 and 1, a mean of 13; sorted
// first they would differ by 1, 1 and 18.
TEST(MeanSuccessiveDifference, InTheOrderGiven) {
    const std::vector<std::pair<Values, std::optional<double>>> cases{
        {{10, 30, 12, 11}, 13}, {{11, 10, 12, 30}, 7},   {{1, 2}, 1},         {{2, 1}, 1},
        {{5, 5, 5}, 0},         {{0.1, 0.4, 0.2}, 0.25}, {{5}, std::nullopt}, {{}, std::nullopt},
    };
    for (const auto& [values, expected] : cases)
        expect_near(mean_successive_difference(values), expected, ::testing::PrintToString(values));
}

PingOutcome outcome(bool up, std::uint32_t sent, std::vector<double> times) {
    PingOutcome o{"h", "2025-03-07 14:05:09", up, 0};
    o.sent = sent;
    o.received = static_cast<std::uint32_t>(times.size());
    o.latency_ms = median(times).value_or(0);
    o.reply_times_ms = std::move(times);
    return o;
}

// Four probes of five echoes, worked through by hand:
//
//   probe  replies (ms, arrival order)  median  jitter               lost
//   1      10 12 9 11 10                10      (2+3+2+1)/4 = 2      0
//   2      20 21 23                     21      (1+2)/2 = 1.5        2
//   3      (none: down)                 -       -                    5
//   4      14 14 15 13 14               14      (0+1+2+1)/4 = 1      0
//
// loss 7 of 20 = 35 %; the up probes' latencies 10, 21, 14 have the median 14, the 95th
// percentile (rank ceil(2.85) = 3) 21, the mean 15 and the sample deviation
// sqrt((25 + 36 + 1) / 2) = sqrt(31); the jitter weighs each of the 10 pairs alike:
// (2·4 + 1.5·2 + 1·4) / 10 = 1.5.
TEST(LinkFigures, AWorkedExample) {
    const std::vector<ProbeSample> probes{
        probe_sample(outcome(true, 5, {10, 12, 9, 11, 10})),
        probe_sample(outcome(true, 5, {20, 21, 23})),
        probe_sample(outcome(false, 5, {})),
        probe_sample(outcome(true, 5, {14, 14, 15, 13, 14})),
    };
    EXPECT_EQ(probes[0].jitter_ms, 2);
    EXPECT_EQ(probes[1].jitter_ms, 1.5);
    EXPECT_TRUE(probes[1].partly_lost());
    EXPECT_FALSE(probes[2].partly_lost()) << "a probe that lost every echo is down, not lossy";

    const LinkFigures f = link_figures(probes);
    EXPECT_EQ(f.sent, 20u);
    EXPECT_EQ(f.received, 13u);
    expect_near(f.loss_percent, 35, "loss");
    expect_near(f.median_ms, 14, "median");
    expect_near(f.p95_ms, 21, "p95");
    expect_near(f.stddev_ms, std::sqrt(31.0), "standard deviation");
    expect_near(f.jitter_ms, 1.5, "jitter");
    EXPECT_TRUE(f.partly_lost);
}

TEST(LinkFigures, WhatFewProbesCanAndCannotSay) {
    struct Case {
        const char* name;
        std::vector<ProbeSample> probes;
        std::optional<double> loss, median, p95, stddev, jitter;
        bool partly_lost;
    };
    const ProbeSample down{false, 0, 1, 0, std::nullopt};
    const ProbeSample up_12{true, 12, 1, 1, std::nullopt};
    const ProbeSample up_0{true, 0, 1, 1, std::nullopt};
    const ProbeSample nan{true, std::nan(""), 1, 1, std::nullopt};
    const std::optional<double> none;
    const std::vector<Case> cases{
        {"no probe", {}, none, none, none, none, none, false},
        {"down only: every echo lost, no latency",
         {down, down},
         100,
         none,
         none,
         none,
         none,
         false},
        {"one up probe", {up_12}, 0, 12, 12, none, none, false},
        // One echo a probe has no pairs to differ.
        {"one echo each", {up_12, down, up_12}, 100.0 / 3, 12, 12, 0, none, false},
        // An up outcome whose reply gave no time counts as 0, as the average of the log does.
        {"a reply without a time", {up_12, up_0}, 0, 6, 12, std::sqrt(72.0), none, false},
        {"a latency no order can sort", {nan, up_12}, 0, 12, 12, none, none, false},
        {"a probe that lost two of three",
         {ProbeSample{true, 5, 3, 1, std::nullopt}},
         200.0 / 3,
         5,
         5,
         none,
         none,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LinkFigures f = link_figures(c.probes);
        expect_near(f.loss_percent, c.loss, "loss");
        expect_near(f.median_ms, c.median, "median");
        expect_near(f.p95_ms, c.p95, "p95");
        expect_near(f.stddev_ms, c.stddev, "standard deviation");
        expect_near(f.jitter_ms, c.jitter, "jitter");
        EXPECT_EQ(f.partly_lost, c.partly_lost);
    }
}

// What an outcome says is brought to one probe's sense: up had a reply, down had none, never
// more replies than requests, a jitter only when every reply gave its time, and the latency in
// whole milliseconds as the log keeps it.
TEST(ProbeSampleOf, AnOutcomeMadeConsistent) {
    struct Case {
        const char* name;
        PingOutcome outcome;
        ProbeSample expected;
    };
    auto with = [](bool up, double latency, std::uint32_t sent, std::uint32_t received,
                   std::vector<double> times) {
        PingOutcome o{"h", "ts", up, latency};
        o.sent = sent;
        o.received = received;
        o.reply_times_ms = std::move(times);
        return o;
    };
    const std::vector<Case> cases{
        {"an outcome of one echo", PingOutcome{"h", "ts", true, 14},
         ProbeSample{true, 14, 1, 1, std::nullopt}},
        {"down", with(false, 9, 3, 2, {1, 2}), ProbeSample{false, 0, 3, 0, std::nullopt}},
        {"more replies than requests", with(true, 2, 2, 5, {1, 3}),
         ProbeSample{true, 2, 2, 2, 2.0}},
        {"no request", with(true, 2, 0, 0, {}), ProbeSample{true, 2, 1, 1, std::nullopt}},
        {"a reply without its time", with(true, 4, 3, 3, {3, 5}),
         ProbeSample{true, 4, 3, 3, std::nullopt}},
        {"a latency in whole milliseconds", with(true, 2.5, 2, 2, {2, 3}),
         ProbeSample{true, 3, 2, 2, 1.0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(probe_sample(c.outcome), c.expected) << c.name;
}

// The figures take the newest samples of the history; where the host's probes do not reach as
// far back (rows of one echo from before), those samples are probes of one echo.
TEST(NewestProbes, TheHistoryWithTheProbesThatAreKnown) {
    HostState state;
    state.history = {7, 0, 5, 3, 4};
    state.probes = {ProbeSample{true, 3, 4, 2, std::nullopt}, ProbeSample{true, 4, 4, 4, 0.5}};
    const std::vector<ProbeSample> all = newest_probes(state, 10);
    const std::vector<ProbeSample> expected{
        one_echo_sample(7), one_echo_sample(0), one_echo_sample(5),
        state.probes[0],    state.probes[1],
    };
    EXPECT_EQ(all, expected);
    EXPECT_EQ(one_echo_sample(0), (ProbeSample{false, 0, 1, 0, std::nullopt}));
    EXPECT_EQ(one_echo_sample(5), (ProbeSample{true, 5, 1, 1, std::nullopt}));
    EXPECT_EQ(newest_probes(state, 2),
              (std::vector<ProbeSample>{state.probes[0], state.probes[1]}));
    EXPECT_EQ(newest_probes(state, 0), std::vector<ProbeSample>{});
    EXPECT_TRUE(any_partly_lost(state));
    state.probes.pop_front();
    EXPECT_FALSE(any_partly_lost(state));
}

TEST(FigureWindow, TheSamplesAFullGraphShows) {
    const std::vector<std::pair<std::uint64_t, std::size_t>> cases{
        {20, 10}, {21, 10}, {7, 3}, {2, 1}, {1, 1}, {0, DEFAULT_GRAPH_WIDTH / 2}, {200, 100},
    };
    for (const auto& [width, window] : cases)
        EXPECT_EQ(figure_window(width), window) << width;
}

}  // namespace
}  // namespace hostlark
