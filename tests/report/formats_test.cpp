/*
 * Builds host reports by hand and checks the table, JSON and CSV written from them. One builder
 * gives a host that answered every probe, the other a host that never did, so each format is seen
 * both with full figures and with unknown ones. The table is compared as exact lines, while JSON
 * and CSV go back through a parser so that the values count and not the quoting. Names with
 * control characters, quotes or invalid bytes check that a host cannot break the layout of its
 * report.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "report/csv_report.h"
#include "report/json_report.h"
#include "report/table_report.h"
#include "support/test_support.h"
#include "text/csv.h"

namespace hostlark::report {
namespace {

using testing::printed_lines;

// U+FFFD in UTF-8. It stands for a control character in the table and the CSV, and for an invalid
// byte in the JSON.
const std::string REPLACEMENT = "\xEF\xBF\xBD";

// A host with both probes answered and every optional figure set, so no cell of its row is left
// unknown.
HostReport answered(std::string host, std::string display_name, std::string group) {
    HostReport r;
    r.host = std::move(host);
    r.display_name = std::move(display_name);
    r.group = std::move(group);
    r.up = true;
    r.probes = 2;
    r.sent = 2;
    r.received = 2;
    r.last_ms = 12.3;
    r.loss_pct = 0;
    // Computed rather than written as 13.2 because the binary result is slightly off; the expected
    // 13.2 then holds only if the writers round.
    r.median_ms = (12.3 + 14.1) / 2;
    r.p95_ms = 14.1;
    // Two decimals tell the formats apart: the table rounds 0.25 to "0.3 ms", JSON and CSV keep
    // 0.25.
    r.jitter_ms = 0.25;
    return r;
}

// A host with two probes sent and none answered. The latencies and the jitter stay unset, which
// the formats show as "-", null or an empty field.
HostReport lost(std::string host) {
    HostReport r;
    // Copied here and moved in the next line; the other way round the host would be taken from a
    // moved-from string.
    r.host = host;
    r.display_name = std::move(host);
    r.group = "default";
    r.probes = 2;
    r.sent = 2;
    r.loss_pct = 100;
    return r;
}

TEST(TableReport, AlignsColumnsByTheirWidthOnATerminal) {
    HostReport slow = answered("10.0.0.2", "\xE6\x97\xA5\xE6\x9C\xAC", "lab");  // two wide ones
    // Makes "1250.0 ms" the widest cell of its column, so the heading and the shorter latencies
    // must be padded to nine columns.
    slow.last_ms = 1250;
    slow.loss_pct = 100.0 / 3;
    slow.jitter_ms = std::nullopt;
    const std::vector<HostReport> hosts{answered("10.0.0.1", "gateway", "lab"), slow,
                                        lost("10.0.0.3")};
    // Text columns are aligned left and figures right, each as wide as its widest cell or heading,
    // with two spaces between columns.
    const std::vector<std::string> expected{
        "HOST      NAME      GROUP    STATE       LAST   LOSS   MEDIAN      P95  JITTER",
        "10.0.0.1  gateway   lab      up       12.3 ms     0%  13.2 ms  14.1 ms  0.3 ms",
        "10.0.0.2  \xE6\x97\xA5\xE6\x9C\xAC      lab      up     1250.0 ms  33.3%  13.2 ms  14.1 "
        "ms       -",
        "10.0.0.3  10.0.0.3  default  down           -   100%        -        -       -",
    };
    EXPECT_EQ(printed_lines(table_report(hosts)), expected) << table_report(hosts);
}

// The name holds a line break and an escape sequence. Printed raw, the first would split the row
// and the second would act on the terminal.
TEST(TableReport, KeepsEachHostOnOneLineOfPrintableText) {
    const std::vector<HostReport> hosts{lost("a\nb\x1B[2J")};
    const auto lines = printed_lines(table_report(hosts));
    // The heading and one host. The assertion stops the test here, as the next line indexes the
    // second entry.
    ASSERT_EQ(lines.size(), 2u) << table_report(hosts);
    // Only the escape byte is replaced; "[2J" stays as plain text. The name is itself the widest
    // cell, so just the two spaces of the column gap follow.
    EXPECT_TRUE(lines[1].starts_with("a" + REPLACEMENT + "b" + REPLACEMENT + "[2J  ")) << lines[1];
}

TEST(JsonReport, ReadsBackFieldByField) {
    // The space after \x07 is needed: a hex escape takes every hex digit that follows, and "bad"
    // consists of nothing else.
    HostReport hostile =
        answered("q\"uote\\back'slash", "tab\there \x1B bell\x07 bad\xFF", "gr\xC3\xBCppe");
    const std::vector<HostReport> hosts{hostile, lost("10.0.0.3")};
    const std::string text = json_report(hosts, "2026-12-13T10:04:05+01:00", 2);
    ASSERT_TRUE(text.ends_with("}\n"));
    const auto json = nlohmann::json::parse(text);
    EXPECT_EQ(json["version"], 1);
    EXPECT_EQ(json["generated"], "2026-12-13T10:04:05+01:00");
    EXPECT_EQ(json["count"], 2);
    ASSERT_EQ(json["hosts"].size(), 2u);

    const auto& first = json["hosts"][0];
    EXPECT_EQ(first["host"], "q\"uote\\back'slash");
    // Control characters survive as escapes; what is not UTF-8 becomes U+FFFD.
    EXPECT_EQ(first["display_name"], "tab\there \x1B bell\x07 bad" + REPLACEMENT);
    EXPECT_EQ(first["group"], "gr\xC3\xBCppe");
    EXPECT_EQ(first["state"], "up");
    // Compared exactly: the number in the text must parse to the same double as the literal 12.3.
    EXPECT_EQ(first["last_ms"], 12.3);
    EXPECT_EQ(first["loss_pct"], 0);
    // The report holds a mean that is not quite 13.2, so equality shows that the value was rounded
    // before it was written.
    EXPECT_EQ(first["median_ms"], 13.2);
    EXPECT_EQ(first["p95_ms"], 14.1);
    EXPECT_EQ(first["jitter_ms"], 0.25);
    EXPECT_EQ(first["probes"], 2);
    EXPECT_EQ(first["sent"], 2);
    EXPECT_EQ(first["received"], 2);

    const auto& second = json["hosts"][1];
    EXPECT_EQ(second["state"], "down");
    EXPECT_EQ(second["loss_pct"], 100);
    // An unknown figure keeps its key with the value null, so a reader finds the same keys for
    // each host. The key is asserted first because indexing a const json object with a missing key
    // is undefined.
    for (const char* unknown : {"last_ms", "median_ms", "p95_ms", "jitter_ms"}) {
        ASSERT_TRUE(second.contains(unknown)) << unknown;
        EXPECT_TRUE(second[unknown].is_null()) << unknown;
    }
    EXPECT_EQ(second["received"], 0);

    // The keys in the documented order, each raw escape gone from the text.
    const auto in_order = nlohmann::ordered_json::parse(text);
    // The plain json type sorts its keys, so the order of the text can only be seen through
    // ordered_json.
    std::vector<std::string> keys;
    for (const auto& item : in_order["hosts"][0].items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"host", "display_name", "group", "state", "last_ms",
                                              "loss_pct", "median_ms", "p95_ms", "jitter_ms",
                                              "probes", "sent", "received"}));
    EXPECT_EQ(text.find('\x1B'), std::string::npos);
}

// Without hosts the key must still hold an empty array, not null, so that a reader can loop over
// it unconditionally.
TEST(JsonReport, HoldsAnEmptyListAsAList) {
    const auto json = nlohmann::json::parse(json_report({}, "2026-01-01T00:00:00+00:00", 1));
    EXPECT_TRUE(json["hosts"].is_array());
    EXPECT_TRUE(json["hosts"].empty());
}

// The comma and the quotes in the name force quoting, which the reader has to undo to give back
// the same text.
TEST(CsvReport, ReadsBackWithTheHeaderAndEmptyFieldsForTheUnknown) {
    const std::vector<HostReport> hosts{answered("10.0.0.1", "Büro, 2. \"Stock\"", "lab"),
                                        lost("line\nbreak")};
    const std::string text = csv_report(hosts);
    CsvReader reader(text);
    std::vector<std::string> fields;
    ASSERT_TRUE(reader.next(fields));
    EXPECT_EQ(fields, (std::vector<std::string>{"host", "display_name", "group", "state", "last_ms",
                                                "loss_pct", "median_ms", "p95_ms", "jitter_ms",
                                                "probes", "sent", "received"}));
    ASSERT_TRUE(reader.next(fields));
    EXPECT_EQ(fields,
              (std::vector<std::string>{"10.0.0.1", "Büro, 2. \"Stock\"", "lab", "up", "12.3", "0",
                                        "13.2", "14.1", "0.25", "2", "2", "2"}));
    ASSERT_TRUE(reader.next(fields));
    // The line break is replaced and not merely quoted. Unknown figures are empty fields, while
    // the known zero of received echoes is written as "0".
    EXPECT_EQ(fields, (std::vector<std::string>{"line" + REPLACEMENT + "break",
                                                "line" + REPLACEMENT + "break", "default", "down",
                                                "", "100", "", "", "", "2", "2", "0"}));
    EXPECT_FALSE(reader.next(fields));
    // Three records are also three lines, which would fail if a quoted field still carried a line
    // break.
    EXPECT_EQ(printed_lines(text).size(), 3u);
}

}  // namespace
}  // namespace hostlark::report
