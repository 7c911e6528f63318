/*
 * Checks the alert log on real files in a temporary folder. The tests append through AlertLog,
 * then look at the file in two ways: its raw text, for the header, the quoting and the size, and
 * read_recent_alerts, for the records that come back. They cover damaged rows, the trimming of old
 * rows at a row bound and a byte bound, and failures, which come back as values.
 */
#include "alerts/alert_log.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "text/csv.h"

namespace hostlark::alerts {
namespace {

using testing::TempDir;

// The number is in both host and result, so comparing whole records shows which rows were kept and
// in what order.
AlertRecord numbered(int i) {
    return AlertRecord{"2024-05-01 12:00:00", "host" + std::to_string(i), "UP", "DOWN", "state",
                       std::to_string(i)};
}

// Counts CSV records, the header among them. Counting lines would go wrong on a quoted field that
// holds a line break.
std::size_t records_in(const std::string& text) {
    CsvReader reader(text);
    std::vector<std::string> fields;
    std::size_t count = 0;
    while (reader.next(fields))
        ++count;
    return count;
}

TEST(AlertLog, AppendsQuotedRowsUnderOneHeaderAndReadsThemBack) {
    TempDir dir;
    const auto path = dir / "alerts.csv";
    // A file that does not exist yet reads as an empty list, not as an error.
    EXPECT_EQ(read_recent_alerts(path, 10).value(), std::vector<AlertRecord>{});

    const std::vector<AlertRecord> records = {
        {"2024-05-01 12:00:00", "web,1", "UP", "DOWN", "state", ""},
        {"2024-05-01 12:00:02", "say \"hi\"\nthere", "UP", "DOWN", "command", "exit 3: no, no"},
        {"2024-05-01 12:00:03", "=cmd", "", "TEST", "test", "no alert channel is on"},
    };
    AlertLog log(path);
    ASSERT_TRUE(log.append({records[0]}));
    ASSERT_TRUE(log.append({records[1], records[2]}));

    const std::string text = testing::read_file(path);
    EXPECT_EQ(text.rfind("Time,Host,From,To,Channel,Result\n2024-05-01 12:00:00,\"web,1\",UP,DOWN,"
                         "state,\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\"say \"\"hi\"\"\nthere\""), std::string::npos) << text;
    EXPECT_EQ(read_recent_alerts(path, 10).value(), records);
    // The limit counts from the end of the file, but the rows still come back oldest first.
    EXPECT_EQ(read_recent_alerts(path, 2).value(),
              (std::vector<AlertRecord>{records[1], records[2]}));
    EXPECT_EQ(read_recent_alerts(path, 0).value(), std::vector<AlertRecord>{});
}

TEST(AlertLog, ReadingSkipsRowsOfAnotherWidth) {
    TempDir dir;
    const auto path = dir / "alerts.csv";
    testing::write_file(path,
                        "Time,Host,From,To,Channel,Result\n"
                        "t1,a,UP,DOWN,state,\n"
                        "broken,row\n"
                        "t2,b,\"unclosed\n");
    // Only the row with all six fields comes back: "broken,row" has two, and the unclosed quote
    // leaves the last row with three.
    EXPECT_EQ(read_recent_alerts(path, 10).value(),
              (std::vector<AlertRecord>{{"t1", "a", "UP", "DOWN", "state", ""}}));
    // A row after a torn line starts on a line of its own.
    AlertLog log(path);
    ASSERT_TRUE(log.append({numbered(7)}));
    const auto recent = read_recent_alerts(path, 10).value();
    ASSERT_FALSE(recent.empty());
    EXPECT_EQ(recent.back(), numbered(7));
}

TEST(AlertLog, KeepsTheNewestRowsOncePastTheBound) {
    TempDir dir;
    const auto path = dir / "alerts.csv";
    int next = 0;
    {
        AlertLog log(path);
        for (; next < 1500; ++next)
            ASSERT_TRUE(log.append({numbered(next)}));
        // Nothing is trimmed yet: 1500 rows and the header.
        EXPECT_EQ(records_in(testing::read_file(path)), 1501u);
    }
    // Another writer (a later run) counts what the file holds before it adds to it.
    AlertLog log(path);
    std::vector<AlertRecord> batch;
    // The numbers run from 0 up to and including ALERT_LOG_MOST_ROWS, which makes one row more
    // than the bound, the least that brings a rewrite.
    for (; next <= static_cast<int>(ALERT_LOG_MOST_ROWS); ++next)
        batch.push_back(numbered(next));
    ASSERT_TRUE(log.append(batch));

    const std::string text = testing::read_file(path);
    EXPECT_EQ(text.rfind(std::string(ALERT_LOG_HEADER) + "\n", 0), 0u);
    EXPECT_EQ(records_in(text), ALERT_LOG_KEEP_ROWS + 1);
    const auto kept = read_recent_alerts(path, ALERT_LOG_MOST_ROWS).value();
    ASSERT_EQ(kept.size(), ALERT_LOG_KEEP_ROWS);
    // next is one past the last number written, so the kept rows run from next -
    // ALERT_LOG_KEEP_ROWS to next - 1.
    EXPECT_EQ(kept.front(), numbered(next - static_cast<int>(ALERT_LOG_KEEP_ROWS)));
    EXPECT_EQ(kept.back(), numbered(next - 1));

    // Appending goes on after the rewrite, and only the bound brings the next one.
    ASSERT_TRUE(log.append({numbered(next)}));
    // The header, the kept rows and the new one. Trimming again on this append would leave one
    // record fewer.
    EXPECT_EQ(records_in(testing::read_file(path)), ALERT_LOG_KEEP_ROWS + 2);
}

TEST(AlertLog, KeepsTheFileWithinItsBytes) {
    TempDir dir;
    const auto path = dir / "alerts.csv";
    AlertLog log(path);
    AlertRecord big = numbered(0);
    // 400 rows of some 4000 bytes come to about 1.6 million bytes, while the test above holds 1500
    // rows untrimmed, so here it is the bytes that count, not the rows.
    big.result = std::string(4000, 'x');
    for (int i = 0; i < 400; ++i) {
        big.host = "host" + std::to_string(i);
        ASSERT_TRUE(log.append({big}));
    }
    const std::string text = testing::read_file(path);
    EXPECT_LE(text.size(), ALERT_LOG_MOST_BYTES);
    const auto kept = read_recent_alerts(path, 1).value();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].host, "host399");
}

TEST(AlertLog, FailureToWriteIsAValue) {
    TempDir dir;
    // A folder where the file should be.
    std::filesystem::create_directories(dir / "alerts.csv");
    AlertLog log(dir / "alerts.csv");
    const auto written = log.append({numbered(1)});
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().text.find("alerts.csv"), std::string::npos) << written.error().text;
    // Unlike a missing file, a folder at the path is an error for the reader too.
    EXPECT_FALSE(read_recent_alerts(dir / "alerts.csv", 5));

    AlertLog nowhere(dir / "missing-folder" / "alerts.csv");
    // append does not create a missing parent folder; it fails.
    EXPECT_FALSE(nowhere.append({numbered(1)}));
}

}  // namespace
}  // namespace hostlark::alerts
