/*
 * Tests how a host's figures and outages become one summary, and how summaries are printed as an
 * aligned table, JSON and CSV. Figures, an outage list and a window go through host_summary; the
 * three writers are fed hand-made summaries from answered and silent instead, so a failure there
 * points at the writer and not at the arithmetic. The same values recur across the formats, which
 * shows how each one rounds, marks an unknown value and treats control characters.
 */
#include "report/summary_report.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "report/iso_time.h"
#include "support/test_support.h"
#include "text/csv.h"

namespace hostlark::report {
namespace {

using namespace std::chrono_literals;
using std::chrono::seconds;
using testing::printed_lines;

// U+FFFD in UTF-8. The expectations below put it in place of control characters in the table and
// the CSV, and of an invalid byte in the JSON.
const std::string REPLACEMENT = "\xEF\xBF\xBD";
// 2026-03-07 14:30:00 UTC.
constexpr WallSeconds NOW{seconds(1772893800)};

// Down from `first_down` to `last_down` (seconds before NOW), up `around` seconds either side.
Outage outage(std::int64_t first_down, std::int64_t last_down, std::int64_t around = 60,
              bool blip = false) {
    // Both arguments count back from NOW, so first_down must not be the smaller one: outage(600,
    // 480) is down from 10 to 8 minutes ago. That is 120 s between the first and last failure, and
    // 240 s between the answers on either side, the two bounds the summary adds up.
    Outage o{NOW - seconds(first_down), NOW - seconds(last_down)};
    o.last_up = o.first_down - seconds(around);
    o.first_up = o.last_down + seconds(around);
    o.probes = 3;
    o.blip = blip;
    o.ended = OutageEnd::Recovered;
    return o;
}

TEST(HostSummary, CountsConfirmedOutagesInThePeriodAndTheirTimeInIt) {
    const HostConfig host{"10.0.0.1", 1, "", "gateway"};
    RangeFigures figures;
    figures.checks = 100;
    figures.ups = 97;
    figures.downs = 3;
    figures.uptime = 97;
    figures.avg_latency_ms = 12.5;
    figures.link.median_ms = 12;
    figures.link.p95_ms = 20;
    figures.link.loss_percent = 3;
    figures.link_estimated = true;
    // Longer than the window's one hour; the summary is expected to carry it over as given.
    figures.covered = 2h;
    const RangeWindow window{.now = NOW, .span = 1h};

    Outage open_start = outage(1200, 1080);
    // Without last_up only the 2 minutes from first to last failure are known, which is a lower
    // bound and no upper one.
    open_start.last_up.reset();
    const std::vector<Outage> outages{
        outage(600, 480),            // 2m, at most 4m
        outage(900, 900, 60, true),  // a blip: not counted
        outage(3700, 3540, 120),     // begins before the hour: 1m of it, at most 3m
        outage(7200, 7000),          // over before the hour
    };
    const HostSummary s = host_summary(host, figures, outages, window);
    EXPECT_EQ(s.display_name, "gateway");
    // The host was configured with an empty group.
    EXPECT_EQ(s.group, "default");
    EXPECT_EQ((std::tuple{s.checks, s.ups, s.downs, s.covered}), (std::tuple{100u, 97u, 3u, 2h}));
    EXPECT_EQ(s.median_ms, 12);
    EXPECT_TRUE(s.estimated);
    EXPECT_EQ(s.outages, 2u);
    // At least 2m from the first outage plus 3600 - 3540 = 60 s of the one cut at the hour; at
    // most 4m plus 3600 - 3420 = 180 s. The blip adds nothing.
    EXPECT_EQ(s.down, (DurationBounds{3min, 7min}));
    ASSERT_TRUE(s.last_outage_start);
    EXPECT_EQ(iso8601(*s.last_outage_start),
              iso8601(clock_at((NOW - 600s).time_since_epoch().count())));

    // An outage whose start is not known leaves the total without an upper bound.
    std::vector<Outage> with_open = outages;
    with_open.push_back(open_start);
    const HostSummary open = host_summary(host, figures, with_open, window);
    EXPECT_EQ(open.outages, 3u);
    EXPECT_EQ(open.down, (DurationBounds{5min, std::nullopt}));

    // With no figures and no outages the down time is a known zero, while the uptime and the last
    // start stay unset.
    const HostSummary quiet = host_summary(host, RangeFigures{}, {}, window);
    EXPECT_EQ(quiet.outages, 0u);
    EXPECT_EQ(quiet.down, (DurationBounds{0s, 0s}));
    EXPECT_FALSE(quiet.last_outage_start);
    EXPECT_FALSE(quiet.uptime_pct);
}

// Both clocks carry an offset of 3600 s, which the JSON writes as +01:00, and lie the 8 hours
// apart that PERIOD states.
const platform::LocalClock FROM{2026, 3, 7, 7, 0, 0, 3600};
const platform::LocalClock UNTIL{2026, 3, 7, 15, 0, 0, 3600};
const SummaryPeriod PERIOD{8h, FROM, UNTIL};

// Some values have more digits than are printed: the uptime of 99.5556 becomes 99.56% in the table
// and 99.556 in JSON and CSV, and the mean 12.3 ms and 12.346.
HostSummary answered(std::string host, std::string display_name, std::string group) {
    HostSummary h;
    h.host = std::move(host);
    h.display_name = std::move(display_name);
    h.group = std::move(group);
    h.covered = 7h + 30min;
    h.checks = 450;
    h.ups = 448;
    h.downs = 2;
    h.uptime_pct = 448 * 100.0 / 450;
    h.mean_ms = 12.34567;
    h.median_ms = 12;
    h.p95_ms = 14.1;
    h.loss_pct = 2 * 100.0 / 450;
    h.outages = 1;
    h.down = {2min, 4min};
    h.last_outage_start = platform::LocalClock{2026, 3, 7, 10, 4, 5, 3600};
    return h;
}

HostSummary silent(std::string host) {
    HostSummary h;
    // The copy has to come before the move on the next line, since a moved-from string holds no
    // particular value.
    h.host = host;
    h.display_name = std::move(host);
    h.group = "default";
    return h;
}

TEST(SummaryTable, AlignsColumnsAndMarksWhatIsEstimated) {
    // The name is six bytes long but four terminal columns wide, so its row lines up only if the
    // padding counts columns.
    HostSummary estimated = answered("10.0.0.2", "\xE6\x97\xA5\xE6\x9C\xAC", "lab");  // wide
    estimated.estimated = true;
    estimated.down = {0s, std::nullopt};
    estimated.outages = 3;
    const std::vector<HostSummary> hosts{answered("10.0.0.1", "gateway", "lab"), estimated,
                                         silent("10.0.0.3")};
    const std::string text = summary_table(PERIOD, hosts);
    const std::vector<std::string> expected{
        "The last 8h: 2026-03-07 07:00 to 2026-03-07 15:00",
        "HOST      NAME      GROUP      DATA  CHECKS  UPTIME     MEAN    MEDIAN       P95  LOSS  "
        "OUTAGES        DOWN       LAST OUTAGE",
        "10.0.0.1  gateway   lab      7h 30m     450  99.56%  12.3 ms   12.0 ms   14.1 ms  0.4%  "
        "      1       2m-4m  2026-03-07 10:04",
        "10.0.0.2  \xE6\x97\xA5\xE6\x9C\xAC      lab      7h 30m     450  99.56%  12.3 ms  ~12.0 "
        "ms  "
        "~14.1 ms  0.4%        3  0s or more  2026-03-07 10:04",
        "10.0.0.3  10.0.0.3  default      0s       0       -        -         -         -     -  "
        "      0          0s                 -",
        "~ estimated from the hourly and daily roll-ups: the log does not reach back over the "
        "whole period",
    };
    EXPECT_EQ(printed_lines(text), expected) << text;
    // Without an estimate, no line tells of one.
    EXPECT_EQ(printed_lines(summary_table(PERIOD, std::vector<HostSummary>{hosts[0]})).size(), 3u);
}

TEST(SummaryTable, KeepsEachHostOnOneLineOfPrintableText) {
    const std::vector<HostSummary> hosts{silent("a\nb\x1B[2J")};
    const auto lines = printed_lines(summary_table(PERIOD, hosts));
    // A raw line break in the name would make this four.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[2].starts_with("a" + REPLACEMENT + "b" + REPLACEMENT + "[2J  ")) << lines[2];
}

TEST(SummaryJson, ReadsBackFieldByFieldInTheDocumentedOrder) {
    HostSummary hostile =
        answered("q\"uote\\back'slash", "tab\there \x1B bell\x07 bad\xFF", "gr\xC3\xBCppe");
    hostile.estimated = true;
    HostSummary unbounded = silent("10.0.0.3");
    unbounded.down = {90s, std::nullopt};
    const std::vector<HostSummary> hosts{hostile, unbounded};
    const std::string text = summary_json(PERIOD, hosts);
    ASSERT_TRUE(text.ends_with("}\n"));
    // ordered_json keeps members as they stand in the text; the plain json type sorts them by key
    // and would hide a wrong order.
    const auto json = nlohmann::ordered_json::parse(text);
    std::vector<std::string> top;
    for (const auto& item : json.items())
        top.push_back(item.key());
    EXPECT_EQ(top, (std::vector<std::string>{"version", "from", "until", "period_s", "hosts"}));
    EXPECT_EQ(json["version"], 1);
    EXPECT_EQ(json["from"], "2026-03-07T07:00:00+01:00");
    EXPECT_EQ(json["until"], "2026-03-07T15:00:00+01:00");
    EXPECT_EQ(json["period_s"], 28800);
    ASSERT_EQ(json["hosts"].size(), 2u);

    const auto& first = json["hosts"][0];
    std::vector<std::string> keys;
    for (const auto& item : first.items())
        keys.push_back(item.key());
    // JSON keys are held against the parsed CSV header, so a column added to one format must go
    // into the other at the same place.
    CsvReader header{CSV_SUMMARY_HEADER};
    std::vector<std::string> columns;
    ASSERT_TRUE(header.next(columns));
    EXPECT_EQ(keys, columns);
    EXPECT_EQ(first["host"], "q\"uote\\back'slash");
    // Control characters come back unchanged, as JSON can escape them; only the byte that is not
    // UTF-8 is replaced.
    EXPECT_EQ(first["display_name"], "tab\there \x1B bell\x07 bad" + REPLACEMENT);
    EXPECT_EQ(first["group"], "gr\xC3\xBCppe");
    EXPECT_EQ(first["covered_s"], 27000);
    EXPECT_EQ(first["checks"], 450);
    EXPECT_EQ(first["ups"], 448);
    EXPECT_EQ(first["downs"], 2);
    EXPECT_EQ(first["uptime_pct"], 99.556);
    EXPECT_EQ(first["mean_ms"], 12.346);
    EXPECT_EQ(first["median_ms"], 12);
    EXPECT_EQ(first["p95_ms"], 14.1);
    EXPECT_EQ(first["estimated"], true);
    EXPECT_EQ(first["loss_pct"], 0.444);
    EXPECT_EQ(first["outages"], 1);
    EXPECT_EQ(first["down_shortest_s"], 120);
    EXPECT_EQ(first["down_longest_s"], 240);
    EXPECT_EQ(first["last_outage_start"], "2026-03-07T10:04:05+01:00");

    const auto& second = json["hosts"][1];
    EXPECT_EQ(second["estimated"], false);
    EXPECT_EQ(second["checks"], 0);
    EXPECT_EQ(second["down_shortest_s"], 90);
    for (const char* unknown : {"uptime_pct", "mean_ms", "median_ms", "p95_ms", "loss_pct",
                                "down_longest_s", "last_outage_start"}) {
        // An unknown value is a key with null, not a key left out. The ASSERT also guards the next
        // line, as operator[] on a const object must not be given a missing key.
        ASSERT_TRUE(second.contains(unknown)) << unknown;
        EXPECT_TRUE(second[unknown].is_null()) << unknown;
    }
    EXPECT_EQ(text.find('\x1B'), std::string::npos);
    EXPECT_TRUE(nlohmann::json::parse(summary_json(PERIOD, {}))["hosts"].is_array());
}

TEST(SummaryCsv, ReadsBackWithTheHeaderAndEmptyFieldsForTheUnknown) {
    const std::vector<HostSummary> hosts{answered("10.0.0.1", "Büro, 2. \"Stock\"", "lab"),
                                         silent("line\nbreak")};
    const std::string text = summary_csv(hosts);
    CsvReader reader(text);
    std::vector<std::string> fields;
    ASSERT_TRUE(reader.next(fields));
    // Spelled out here, whereas the JSON test relies on CSV_SUMMARY_HEADER; together they hold
    // both formats to this list.
    EXPECT_EQ(fields, (std::vector<std::string>{
                          "host", "display_name", "group", "covered_s", "checks", "ups", "downs",
                          "uptime_pct", "mean_ms", "median_ms", "p95_ms", "estimated", "loss_pct",
                          "outages", "down_shortest_s", "down_longest_s", "last_outage_start"}));
    ASSERT_TRUE(reader.next(fields));
    EXPECT_EQ(fields,
              (std::vector<std::string>{"10.0.0.1", "Büro, 2. \"Stock\"", "lab", "27000", "450",
                                        "448", "2", "99.556", "12.346", "12", "14.1", "false",
                                        "0.444", "1", "120", "240", "2026-03-07T10:04:05+01:00"}));
    ASSERT_TRUE(reader.next(fields));
    // The unknown figures are empty, but the down time is a known 0. The line break is replaced,
    // not quoted.
    EXPECT_EQ(fields, (std::vector<std::string>{
                          "line" + REPLACEMENT + "break", "line" + REPLACEMENT + "break", "default",
                          "0", "0", "0", "0", "", "", "", "", "false", "", "0", "0", "0", ""}));
    EXPECT_FALSE(reader.next(fields));
}

}  // namespace
}  // namespace hostlark::report
