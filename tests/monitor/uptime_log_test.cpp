#include "monitor/uptime_log.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/file_size_limit_posix.h"
#include "support/test_support.h"

namespace hostlark {
namespace {

using testing::FileSizeLimit;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

constexpr std::string_view HEADER = "Timestamp,Host,Status,LatencyMs\n";
constexpr const char* TS = "2025-03-07 14:05:09";

std::vector<HostState> states(std::initializer_list<const char*> names) {
    std::vector<HostState> out;
    for (const char* n : names)
        out.push_back(new_host_state({n, 1, "", {}}));
    return out;
}

// A compaction of a log this program has not counted yet, as after its start or another
// program's write.
bool compact(const std::filesystem::path& log, std::vector<HostState>& hosts) {
    LogTally unknown;
    return compact_log(log, hosts, unknown);
}

struct Counts {
    std::uint64_t checks, ups;
    std::deque<std::uint64_t> history;
};

void expect_counts(const HostState& s, const Counts& c) {
    EXPECT_EQ(s.checks, c.checks) << s.name;
    EXPECT_EQ(s.ups, c.ups) << s.name;
    EXPECT_EQ(s.history, c.history) << s.name;
}

TEST(LogRow, LayoutAndLatencyInWholeMilliseconds) {
    struct Case {
        std::string host;
        bool up;
        double latency;
        std::string row;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases{
        {"8.8.8.8", true, 14, "2025-03-07 14:05:09,8.8.8.8,UP,14\n"},
        {"h", true, 2.5, "2025-03-07 14:05:09,h,UP,3\n"},
        {"h", true, 3.5, "2025-03-07 14:05:09,h,UP,4\n"},
        {"h", true, 0.5, "2025-03-07 14:05:09,h,UP,1\n"},
        {"h", true, 2.51, "2025-03-07 14:05:09,h,UP,3\n"},
        {"h", true, 0.106, "2025-03-07 14:05:09,h,UP,0\n"},
        {"h", true, 0, "2025-03-07 14:05:09,h,UP,0\n"},
        {"h", true, -3, "2025-03-07 14:05:09,h,UP,0\n"},
        {"h", true, nan, "2025-03-07 14:05:09,h,UP,0\n"},
        {"h", true, 1e30, "2025-03-07 14:05:09,h,UP,18446744073709551615\n"},
        {"8.8.8.8", false, 0, "2025-03-07 14:05:09,8.8.8.8,DOWN,\n"},
        {"h", false, 7, "2025-03-07 14:05:09,h,DOWN,\n"},
        {"a,b", true, 1, "2025-03-07 14:05:09,\"a,b\",UP,1\n"},
        {"say \"hi\"", false, 0, "2025-03-07 14:05:09,\"say \"\"hi\"\"\",DOWN,\n"},
        {"two\nlines", true, 1, "2025-03-07 14:05:09,\"two\nlines\",UP,1\n"},
        {"h\xc3\xa9 x", true, 1, "2025-03-07 14:05:09,h\xc3\xa9 x,UP,1\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(log_row(TS, c.host, c.up, c.latency), c.row) << c.row;
}

// A probe of one echo writes the row every version wrote; one of several adds what it sent,
// what came back and the jitter, to the microsecond without trailing zeros.
TEST(LogRow, SeveralEchoesAddSentReceivedAndJitter) {
    struct Case {
        ProbeSample probe;
        std::string row;
    };
    const std::optional<double> none;
    const std::vector<Case> cases{
        {{true, 14, 1, 1, none}, "2025-03-07 14:05:09,h,UP,14\n"},
        {{false, 0, 1, 0, none}, "2025-03-07 14:05:09,h,DOWN,\n"},
        {{true, 12, 5, 4, 0.25}, "2025-03-07 14:05:09,h,UP,12,5,4,0.25\n"},
        {{true, 12, 5, 5, 2.0}, "2025-03-07 14:05:09,h,UP,12,5,5,2\n"},
        {{true, 12, 3, 3, 1.0 / 3}, "2025-03-07 14:05:09,h,UP,12,3,3,0.333\n"},
        {{true, 2.5, 3, 3, 0.0004}, "2025-03-07 14:05:09,h,UP,3,3,3,0\n"},
        {{true, 7, 3, 1, none}, "2025-03-07 14:05:09,h,UP,7,3,1,\n"},
        {{false, 0, 20, 0, none}, "2025-03-07 14:05:09,h,DOWN,,20,0,\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(log_row(TS, "h", c.probe), c.row) << c.row;
}

TEST(AppendRow, WritesTheHeaderWhenItCreatesTheFile) {
    TempDir dir;
    const auto log = dir / "uptime-log.csv";
    LogBacklog backlog;
    LogTally tally;
    append_row(log, backlog, tally, TS, "a", true, 14);
    append_row(log, backlog, tally, TS, "b", false, 0);
    EXPECT_EQ(read_file(log), std::string(HEADER) + "2025-03-07 14:05:09,a,UP,14\n" +
                                  "2025-03-07 14:05:09,b,DOWN,\n");

    // Deleted while the program runs: the next row is not taken for a header later.
    std::filesystem::remove(log);
    append_row(log, backlog, tally, TS, "c", true, 3);
    EXPECT_EQ(read_file(log), std::string(HEADER) + "2025-03-07 14:05:09,c,UP,3\n");

    // An existing file is only appended to, whatever its first line.
    write_file(log, "whatever\n");
    append_row(log, backlog, tally, TS, "d", true, 1);
    EXPECT_EQ(read_file(log), "whatever\n2025-03-07 14:05:09,d,UP,1\n");
}

// A log that cannot be written loses no row in silence: the rows wait for the next append,
// and the reason is there to be shown until an append succeeds.
TEST(AppendRow, KeepsWhatItCouldNotWriteForTheNextAppendAndSaysWhy) {
    TempDir dir;
    const auto log = dir / "data" / "uptime-log.csv";
    LogBacklog backlog;
    LogTally tally;
    append_row(log, backlog, tally, TS, "a", true, 14);
    append_row(log, backlog, tally, TS, "two\nlines", false, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "data"));
    EXPECT_EQ(backlog.failure, "uptime-log.csv: No such file or directory");
    EXPECT_EQ(backlog.row_sizes.size(), 2u);

    std::filesystem::create_directory(dir / "data");
    append_row(log, backlog, tally, TS, "c", true, 3);
    EXPECT_EQ(read_file(log), std::string(HEADER) + "2025-03-07 14:05:09,a,UP,14\n" +
                                  "2025-03-07 14:05:09,\"two\nlines\",DOWN,\n" +
                                  "2025-03-07 14:05:09,c,UP,3\n");
    EXPECT_EQ(backlog.failure, std::nullopt);
    EXPECT_EQ(backlog.rows, "");
    EXPECT_TRUE(backlog.row_sizes.empty());
}

// While the log stays unwritable the rows kept are the newest, as many as a compaction keeps.
TEST(AppendRow, KeepsOnlyTheNewestRowsWhileTheLogCannotBeWritten) {
    struct Case {
        const char* what;
        std::size_t name_size, appends, kept;
    };
    const std::string_view row_but_name = "2025-03-07 14:05:09,,UP,1\n";
    const std::size_t long_name = 4000;
    const std::size_t fit = LOG_KEEP_BYTES / (long_name + row_but_name.size());
    const std::vector<Case> cases{
        {"rows", 1, LOG_KEEP_ROWS + 3, LOG_KEEP_ROWS},
        {"bytes", long_name, fit + 3, fit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto log = dir / "data" / "uptime-log.csv";
        LogBacklog backlog;
        LogTally tally;
        // Each name tells its append: a digit, repeated.
        auto name = [&](std::size_t i) { return std::string(c.name_size, char('0' + i % 10)); };
        for (std::size_t i = 0; i < c.appends; ++i)
            append_row(log, backlog, tally, TS, name(i), true, 1);
        EXPECT_EQ(backlog.row_sizes.size(), c.kept);
        EXPECT_LE(backlog.rows.size(), LOG_KEEP_BYTES);

        std::filesystem::create_directory(dir / "data");
        append_row(log, backlog, tally, TS, name(c.appends), true, 1);
        std::vector<std::string> hosts;
        ASSERT_TRUE(
            for_each_log_row(log, [&](const std::vector<std::string>& fields, std::string_view) {
                hosts.push_back(fields[1]);
            }).has_value());
        // The row of that append is one of them.
        ASSERT_EQ(hosts.size(), c.kept);
        EXPECT_TRUE(hosts.front() == name(c.appends + 1 - c.kept)) << "not the newest rows";
        EXPECT_TRUE(hosts.back() == name(c.appends));
    }
}

// Another program may empty the log; a row written first would later be read as the header.
TEST(AppendRow, WritesTheHeaderFirstIntoAnEmptiedLog) {
    TempDir dir;
    const auto log = dir / "uptime-log.csv";
    LogBacklog backlog;
    LogTally tally;
    write_file(log, "");
    append_row(log, backlog, tally, TS, "a", true, 14);
    append_row(log, backlog, tally, TS, "b", false, 0);
    EXPECT_EQ(read_file(log), std::string(HEADER) + "2025-03-07 14:05:09,a,UP,14\n" +
                                  "2025-03-07 14:05:09,b,DOWN,\n");
    auto hosts = states({"a", "b"});
    ASSERT_TRUE(restore_counters(log, hosts).has_value());
    expect_counts(hosts[0], {1, 1, {14}});
    expect_counts(hosts[1], {1, 0, {0}});
}

// A crash or a full disk can leave the last row without its line feed.
TEST(AppendRow, StartsANewLineAfterATornRowAndCutsBackWhatItCouldNotWriteWhole) {
    TempDir dir;
    const auto log = dir / "uptime-log.csv";
    LogBacklog backlog;
    LogTally tally;
    const std::string torn = std::string(HEADER) + "2026-12-13 15:46:28,a,UP,0\n2026-12";
    write_file(log, torn);
    append_row(log, backlog, tally, TS, "a", true, 7);
    EXPECT_EQ(read_file(log), torn + "\n2025-03-07 14:05:09,a,UP,7\n");
    auto hosts = states({"a"});
    ASSERT_TRUE(restore_counters(log, hosts).has_value());
    expect_counts(hosts[0], {2, 2, {1, 7}});

    // The disk fills up part way through a row: the row is taken back whole, and written with
    // the next one.
    write_file(log, HEADER);
    {
        FileSizeLimit limit(HEADER.size() + 10);
        append_row(log, backlog, tally, TS, "b", false, 0);
    }
    EXPECT_EQ(read_file(log), HEADER);
    EXPECT_EQ(backlog.failure, "uptime-log.csv: File too large");
    append_row(log, backlog, tally, TS, "c", false, 0);
    EXPECT_EQ(read_file(log), std::string(HEADER) + "2025-03-07 14:05:09,b,DOWN,\n" +
                                  "2025-03-07 14:05:09,c,DOWN,\n");
    EXPECT_EQ(backlog.failure, std::nullopt);
}

TEST(RestoreCounters, CreatesAMissingLogWithItsHeader) {
    TempDir dir;
    const auto log = dir / "uptime-log.csv";
    auto hosts = states({"a"});
    ASSERT_TRUE(restore_counters(log, hosts).has_value());
    EXPECT_EQ(read_file(log), HEADER);
    expect_counts(hosts[0], {0, 0, {}});
}

TEST(RestoreCounters, ReportsFilesItCannotCreateOrRead) {
    TempDir dir;
    auto hosts = states({"a"});
    auto missing_dir = restore_counters(dir / "no" / "uptime-log.csv", hosts);
    ASSERT_FALSE(missing_dir.has_value());
    EXPECT_EQ(missing_dir.error().text,
              (dir / "no" / "uptime-log.csv").string() + ": No such file or directory");

    std::filesystem::create_directory(dir / "a-directory");
    auto directory = restore_counters(dir / "a-directory", hosts);
    ASSERT_FALSE(directory.has_value());
    EXPECT_EQ(directory.error().text, (dir / "a-directory").string() + ": Is a directory");
}

TEST(RestoreCounters, CountsRowsOfKnownHostsAndSkipsBrokenOnes) {
    TempDir dir;
    const auto log = dir / "uptime-log.csv";
    write_file(log,
               "anything,as,a,header\n"
               "2025-03-07 14:00:00,a,UP,14\n"
               "2025-03-07 14:00:01,b,DOWN,\n"
               "2025-03-07 14:00:02,a,up,3\n"     // not exactly UP: a check, not an up, sample 0
               "2025-03-07 14:00:03,a,UP,14.5\n"  // not an integer: the lowest up sample
               "2025-03-07 14:00:04,a,UP,+7\n"
               "2025-03-07 14:00:05,a,UP,-1\n"
               "2025-03-07 14:00:06,a,UP,18446744073709551616\n"
               "2025-03-07 14:00:07,a,UP,18446744073709551615\n"
               "2025-03-07 14:00:08,A,UP,9\n"  // names match byte for byte
               "2025-03-07 14:00:09,gone,UP,9\n"
               "2025-03-07 14:00:10,a,UP\n"  // too few fields
               "2025-03-07 14:00:11,a,UP,5,extra\n"
               "2025-03-07 14:00:12,a,UP,\xff\n"  // not UTF-8
               "2025-03-07 14:00:13,\"a\",UP,4\r\n"
               "\n"
               "2025-03-07 14:00:14,\"b,c\",UP,6\n"
               "2025-03-07 14:00:15,a,UP,8\n"
               "2025-03-07 14:00:16,a,DO");  // torn by a crash
    auto hosts = states({"a", "b", "b,c", "a", "idle"});
    ASSERT_TRUE(restore_counters(log, hosts).has_value());
    expect_counts(hosts[0], {9, 8, {14, 0, 1, 7, 1, 1, UINT64_MAX, 4, 8}});
    expect_counts(hosts[1], {1, 0, {0}});
    expect_counts(hosts[2], {1, 1, {6}});
    expect_counts(hosts[3], {0, 0, {}});
    expect_counts(hosts[4], {0, 0, {}});
}

// Rows of one echo and of several stand side by side under the one header. Echo fields that
// are no counts of one probe make a broken row, skipped as one; so does any other width.
TEST(RestoreCounters, ReadsRowsOfOneEchoAndOfSeveral) {
    TempDir dir;
    const auto log = dir / "uptime-log.csv";
    write_file(log, std::string(HEADER) +
                        "2025-03-07 14:00:00,a,UP,14\n"
                        "2025-03-07 14:00:01,a,UP,12,5,4,0.25\n"
                        "2025-03-07 14:00:02,a,DOWN,,5,0,\n"
                        "2025-03-07 14:00:03,a,DOWN,\n"
                        "2025-03-07 14:00:04,a,UP,9,3,1,\n"
                        // Down rows had no reply, up rows one at least, whatever the counts say.
                        "2025-03-07 14:00:05,a,DOWN,,3,2,1.5\n"
                        "2025-03-07 14:00:06,a,UP,8,2,0,\n"
                        "2025-03-07 14:00:07,a,UP,1,0,0,\n"    // nothing sent
                        "2025-03-07 14:00:08,a,UP,1,3,4,\n"    // more received than sent
                        "2025-03-07 14:00:09,a,UP,1,x,1,\n"    // no count
                        "2025-03-07 14:00:10,a,UP,1,3,3,-1\n"  // no jitter
                        "2025-03-07 14:00:11,a,UP,1,3,3,inf\n"
                        "2025-03-07 14:00:12,a,UP,1,3,3,abc\n"
                        "2025-03-07 14:00:13,a,UP,1,1001,3,\n"  // more than any probe sends
                        "2025-03-07 14:00:14,a,UP,1,3\n"        // five or six fields
                        "2025-03-07 14:00:15,a,UP,1,3,3\n"
                        "2025-03-07 14:00:16,a,UP,1,3,3,1,x\n"  // eight
                        "2025-03-07 14:00:17,b,UP,3,1000,999,0.001\n");
    auto hosts = states({"a", "b"});
    ASSERT_TRUE(restore_counters(log, hosts).has_value());
    expect_counts(hosts[0], {7, 4, {14, 12, 0, 0, 9, 0, 8}});
    const std::optional<double> none;
    EXPECT_EQ(hosts[0].probes, (std::deque<ProbeSample>{
                                   {true, 14, 1, 1, none},
                                   {true, 12, 5, 4, 0.25},
                                   {false, 0, 5, 0, none},
                                   {false, 0, 1, 0, none},
                                   {true, 9, 3, 1, none},
                                   {false, 0, 3, 0, none},
                                   {true, 8, 2, 1, none},
                               }));
    EXPECT_EQ(hosts[1].probes, (std::deque<ProbeSample>{{true, 3, 1000, 999, 0.001}}));

    // The probes go with the rest of the counters.
    reset_counters(hosts);
    EXPECT_TRUE(hosts[0].probes.empty());
}

// A quote opened and never closed once took every row after it for one field.
TEST(RestoreCounters, ABrokenQuoteCostsItsRowOnly) {
    TempDir dir;
    const auto log = dir / "uptime-log.csv";
    std::string content = std::string(HEADER) + "2025-01-01 00:00:00,\"x,\n";
    for (int i = 0; i < 12000; ++i)
        content += "2025-01-01 00:00:01,a,UP,1\n";
    // A quoted name further down would have closed the broken field there.
    content += "2025-01-01 00:00:02,\"b,c\",DOWN,\n";
    write_file(log, content);
    auto hosts = states({"a", "b,c", "x,"});
    ASSERT_TRUE(restore_counters(log, hosts).has_value());
    EXPECT_EQ(hosts[0].checks, 12000u);
    EXPECT_EQ(hosts[0].ups, 12000u);
    expect_counts(hosts[1], {1, 0, {0}});
    expect_counts(hosts[2], {0, 0, {}});
}

TEST(RestoreCounters, ALogThatIsNoRegularFileIsAnErrorNotAWait) {
    TempDir dir;
    const auto fifo = dir / "uptime-log.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto hosts = states({"a"});
    auto restored = restore_counters(fifo, hosts);
    ASSERT_FALSE(restored.has_value());
    EXPECT_EQ(restored.error().text, fifo.string() + ": not a regular file");

    std::filesystem::create_symlink("/dev/zero", dir / "zero.csv");
    restored = restore_counters(dir / "zero.csv", hosts);
    ASSERT_FALSE(restored.has_value());
    EXPECT_EQ(restored.error().text, (dir / "zero.csv").string() + ": not a regular file");
}

// A missing log is created; behind a dangling link that means the file the link points to.
TEST(RestoreCounters, ADanglingLinkGetsItsTargetCreatedOrSaysWhyNot) {
    TempDir dir;
    std::filesystem::create_directory(dir / "data");
    std::filesystem::create_directory(dir / "kept");
    const auto log = dir / "data" / "uptime-log.csv";
    std::filesystem::create_symlink("../kept/log.csv", log);
    auto hosts = states({"a"});
    ASSERT_TRUE(restore_counters(log, hosts).has_value());
    EXPECT_TRUE(std::filesystem::is_symlink(log));
    EXPECT_EQ(read_file(dir / "kept" / "log.csv"), HEADER);
    LogBacklog backlog;
    LogTally tally;
    append_row(log, backlog, tally, TS, "a", true, 3);
    EXPECT_EQ(read_file(dir / "kept" / "log.csv"),
              std::string(HEADER) + "2025-03-07 14:05:09,a,UP,3\n");

    std::filesystem::create_symlink(dir / "nowhere" / "log.csv", dir / "data" / "other.csv");
    auto restored = restore_counters(dir / "data" / "other.csv", hosts);
    ASSERT_FALSE(restored.has_value());
    EXPECT_EQ(restored.error().text, (dir / "data" / "other.csv").string() + ": " +
                                         (dir / "nowhere" / "log.csv").string() +
                                         ": No such file or directory");
}

TEST(RestoreCounters, HeaderOnlyAndEmptyFilesCountNothing) {
    TempDir dir;
    for (std::string_view content :
         {std::string_view(), HEADER, std::string_view("2025-03-07 14:00:00,a,UP,14\n")}) {
        write_file(dir / "log", content);
        auto hosts = states({"a"});
        ASSERT_TRUE(restore_counters(dir / "log", hosts).has_value());
        expect_counts(hosts[0], {0, 0, {}});
    }
}

// A log of `rows` rows after the header, row i for host "h<i % 3>" with latency i % 1000.
std::string make_log(std::size_t rows, const char* eol = "\n") {
    std::string text = "Timestamp,Host,Status,LatencyMs";
    text += eol;
    for (std::size_t i = 0; i < rows; ++i) {
        text += "2025-03-07 14:05:09,h" + std::to_string(i % 3) + ",UP," +
                std::to_string(i % 1000) + eol;
    }
    return text;
}

TEST(CompactLog, LeavesALogOfAtMostTheKeptRowsAlone) {
    TempDir dir;
    const auto log = dir / "uptime-log.csv";
    // CR LF line ends show that nothing was rewritten.
    for (std::string content : {make_log(LOG_KEEP_ROWS, "\r\n"), make_log(10, "\r\n"),
                                std::string(), make_log(LOG_KEEP_ROWS - 1, "\n") + "\xff\n"}) {
        write_file(log, content);
        auto hosts = states({"h0"});
        hosts[0].checks = 99;
        EXPECT_FALSE(compact(log, hosts));
        EXPECT_EQ(read_file(log), content);
        EXPECT_EQ(hosts[0].checks, 99u);
    }
    // No file: nothing is created.
    std::filesystem::remove(log);
    auto hosts = states({"h0"});
    EXPECT_FALSE(compact(log, hosts));
    EXPECT_FALSE(std::filesystem::exists(log));
}

TEST(CompactLog, KeepsTheFirstRecordAndTheNewestRowsWithLineFeedsAndRebuildsCounters) {
    TempDir dir;
    const auto log = dir / "uptime-log.csv";
    for (const char* eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol[0] == '\r' ? "CR LF" : "LF");
        write_file(log, make_log(LOG_KEEP_ROWS + 2, eol));
        auto hosts = states({"h0", "h1"});
        hosts[0].checks = 5;
        hosts[0].history = {1, 2, 3, 4, 5};
        hosts[1].up = true;
        EXPECT_TRUE(compact(log, hosts));

        const std::string kept = read_file(log);
        EXPECT_EQ(kept.find('\r'), std::string::npos);
        std::string expected = make_log(LOG_KEEP_ROWS + 2, "\n");
        // Rows 0 and 1 go: they are the oldest.
        const auto first_row = expected.find('\n') + 1;
        const auto third_row = expected.find('\n', expected.find('\n', first_row) + 1) + 1;
        expected.erase(first_row, third_row - first_row);
        EXPECT_EQ(kept, expected);

        // Rows 2..10001 remain; h0 has every third of them starting at row 3.
        EXPECT_EQ(hosts[0].checks, 3333u);
        EXPECT_EQ(hosts[0].history.front(), 3u);
        EXPECT_EQ(hosts[1].checks, 3333u);
        EXPECT_EQ(hosts[1].history.front(), 4u);
        EXPECT_TRUE(hosts[1].up);  // status is not the log's business
        EXPECT_EQ((std::filesystem::status(log).permissions() & std::filesystem::perms::owner_read),
                  std::filesystem::perms::owner_read);
    }
}

// The kept rows follow the setting, within its range, and the byte bound grows with them: the
// default is the bounds as they always were.
TEST(CompactLog, KeepsAsManyRowsAsTheSettingSays) {
    EXPECT_EQ(log_bounds(DEFAULT_LOG_KEEP_ROWS).rows, LOG_KEEP_ROWS);
    EXPECT_EQ(log_bounds(DEFAULT_LOG_KEEP_ROWS).bytes, LOG_KEEP_BYTES);
    EXPECT_EQ(log_bounds(20000).bytes, 2 * LOG_KEEP_BYTES);
    EXPECT_EQ(log_bounds(5).rows, MIN_LOG_KEEP_ROWS);
    EXPECT_EQ(log_bounds(1ull << 40).rows, MAX_LOG_KEEP_ROWS);

    TempDir dir;
    const auto log = dir / "uptime-log.csv";
    struct Case {
        std::uint64_t setting;
        std::size_t rows;
        std::size_t rows_after;
    };
    for (const Case& c :
         {Case{100, 250, 100}, Case{20000, 15000, 15000}, Case{20000, 20005, 20000}}) {
        SCOPED_TRACE(c.setting);
        write_file(log, make_log(c.rows));
        auto hosts = states({"h0"});
        LogTally tally;
        EXPECT_EQ(compact_log(log, hosts, tally, log_bounds(c.setting)), c.rows_after < c.rows);
        const std::string kept = read_file(log);
        EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), static_cast<long>(c.rows_after + 1));
    }
}

// A compaction copies each row as it was: rows of several echoes keep their fields, rows of
// one keep theirs, and the probes are rebuilt from what is left.
TEST(CompactLog, KeepsTheFormOfEveryRow) {
    TempDir dir;
    const auto log = dir / "uptime-log.csv";
    std::string content(HEADER);
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < LOG_KEEP_ROWS + 3; ++i) {
        rows.push_back(i % 2 == 0 ? "2025-03-07 14:05:09,h,UP,7\n"
                                  : "2025-03-07 14:05:09,h,UP,7,4,3,0.5\n");
        content += rows.back();
    }
    write_file(log, content);
    auto hosts = states({"h"});
    EXPECT_TRUE(compact(log, hosts));
    std::string expected(HEADER);
    for (std::size_t i = 3; i < rows.size(); ++i)
        expected += rows[i];
    EXPECT_EQ(read_file(log), expected);
    ASSERT_EQ(hosts[0].probes.size(), LOG_KEEP_ROWS);
    EXPECT_EQ(hosts[0].probes.front(), (ProbeSample{true, 7, 4, 3, 0.5}));
    EXPECT_EQ(hosts[0].probes[1], (ProbeSample{true, 7, 1, 1, std::nullopt}));
}

TEST(CompactLog, CountsRecordsNotLinesAndNeverSplitsAQuotedHost) {
    TempDir dir;
    const auto log = dir / "uptime-log.csv";
    const std::string odd_row = "2025-03-07 14:05:10,\"two\nlines, \"\"quoted\"\"\",UP,42\n";

    // 10000 rows in 10002 lines: still no more records than kept.
    std::string content = make_log(LOG_KEEP_ROWS - 1) + odd_row;
    write_file(log, content);
    auto hosts = states({"two\nlines, \"quoted\""});
    EXPECT_FALSE(compact(log, hosts));
    EXPECT_EQ(read_file(log), content);

    // One row more, and the quoted row, now near the end, survives whole.
    content = make_log(LOG_KEEP_ROWS - 5) + odd_row + make_log(5).substr(HEADER.size());
    write_file(log, content);
    EXPECT_TRUE(compact(log, hosts));
    const std::string kept = read_file(log);
    EXPECT_NE(kept.find(odd_row), std::string::npos);
    EXPECT_EQ(kept.substr(0, HEADER.size()), HEADER);
    EXPECT_EQ(kept.size(), content.size() - std::string("2025-03-07 14:05:09,h0,UP,0\n").size());
    expect_counts(hosts[0], {1, 1, {42}});
}

// Broken rows once stopped every compaction, and the log grew without limit.
TEST(CompactLog, BrokenRowsDoNotStopIt) {
    TempDir dir;
    const auto log = dir / "uptime-log.csv";
    const std::vector<std::string> broken{"2025-01-01 00:00:00,\"x,\n",
                                          "2025-01-01 00:00:00,\xff,UP,1\n",
                                          "2025-01-01 00:00:00,h0,UP\n"};
    for (const auto& row : broken) {
        SCOPED_TRACE(row);
        const std::string rows = make_log(12000).substr(HEADER.size());
        write_file(log, std::string(HEADER) + row + rows);
        auto hosts = states({"h0"});
        compact(log, hosts);
        // The broken row was among the oldest and went with them: rows 2000 to 11999 stay.
        const std::string newest = make_log(2000).substr(HEADER.size());
        const std::string kept = std::string(HEADER) + rows.substr(newest.size());
        EXPECT_TRUE(read_file(log) == kept) << "not the header and the newest rows";
        EXPECT_EQ(count_log_records(log), LOG_KEEP_ROWS + 1);
        EXPECT_EQ(hosts[0].checks, 3333u);
    }
}

// A log whose last record ends inside an open quote without a line feed: the rewrite ends it
// with one, and the rows must read the same before and after.
TEST(CompactLog, ARecordOpenInQuotesAtTheEndReadsTheSameAfterTheRewrite) {
    TempDir dir;
    const auto log = dir / "uptime-log.csv";
    const std::string content =
        make_log(LOG_KEEP_ROWS) + "2025-01-01 00:00:00,a,UP,2\n2025-01-01 00:00:01,a,UP,\"2";
    write_file(log, content);
    auto rows_of = [&] {
        std::vector<std::string> rows;
        EXPECT_TRUE(
            for_each_log_row(log, [&](const std::vector<std::string>&, std::string_view raw) {
                rows.emplace_back(raw);
            }).has_value());
        return rows;
    };
    const std::vector<std::string> before = rows_of();
    auto restored = states({"a"});
    ASSERT_TRUE(restore_counters(log, restored).has_value());

    auto hosts = states({"a"});
    ASSERT_TRUE(compact(log, hosts));
    const std::vector<std::string> after = rows_of();
    // Two records over the limit: the two oldest rows go.
    ASSERT_EQ(after.size(), before.size() - 2);
    EXPECT_TRUE(std::equal(after.begin(), after.end(), before.begin() + 2))
        << "the newest rows changed";
    expect_counts(hosts[0], {restored[0].checks, restored[0].ups, restored[0].history});
    expect_counts(hosts[0], {1, 1, {2}});
}

// One long row after another once grew the log by hundreds of megabytes before its row count
// called for a compaction.
TEST(CompactLog, BoundsTheBytesAsWellAsTheRows) {
    TempDir dir;
    const auto log = dir / "uptime-log.csv";
    const std::string name(4000, 'n');
    const std::string long_row = "2025-03-07 14:05:09," + name + ",UP,12\n";
    const std::size_t rows = LOG_KEEP_BYTES / long_row.size() + 100;
    ASSERT_LT(rows, LOG_KEEP_ROWS);
    std::string content(HEADER);
    for (std::size_t i = 0; i < rows; ++i)
        content += long_row;
    content += "2025-03-07 14:05:10," + name + ",DOWN,\n";
    write_file(log, content);

    auto hosts = states({name.c_str()});
    ASSERT_TRUE(compact(log, hosts));
    const std::string kept = read_file(log);
    EXPECT_LE(kept.size(), LOG_KEEP_BYTES);
    // As many of the newest rows as fit, each whole, after the first line.
    const std::size_t kept_rows = (LOG_KEEP_BYTES - HEADER.size()) / long_row.size();
    EXPECT_EQ(kept.size(), HEADER.size() + kept_rows * long_row.size())
        << "not every row that fits";
    EXPECT_EQ(kept.substr(0, HEADER.size()), HEADER);
    EXPECT_EQ(content.substr(content.size() - (kept.size() - HEADER.size())),
              kept.substr(HEADER.size()));
    EXPECT_EQ(hosts[0].checks, kept_rows);
    EXPECT_EQ(hosts[0].ups, kept_rows - 1);

    // Within both bounds again: left alone.
    EXPECT_FALSE(compact(log, hosts));
    EXPECT_EQ(read_file(log), kept);
}

// Another program writing to the same log, as when the data directory takes no lock file.
void append_as_another_program(const std::filesystem::path& log, std::string_view bytes) {
    write_file(log, read_file(log) + std::string(bytes));
}

// The compaction check weighs the log every few seconds; the program's own appends and
// compactions keep its count, so that it reads the file only after something else wrote to it.
TEST(LogSize, FollowsOwnAppendsACompactionAndOtherWriters) {
    TempDir dir;
    const auto log = dir / "uptime-log.csv";
    LogBacklog backlog;
    LogTally tally;
    auto expect_size_of_file = [&](const std::string& step) {
        const auto size = log_size(log, tally);
        ASSERT_TRUE(size) << step;
        EXPECT_EQ(size->records, count_log_records(log)) << step;
        EXPECT_EQ(size->bytes, std::filesystem::file_size(log)) << step;
    };
    // Appends the program makes are counted without reading the file again: the tally knows
    // the file as it is, so log_size answers from it.
    auto append_own = [&](const std::string& step, std::string_view host) {
        append_row(log, backlog, tally, TS, host, true, 1);
        ASSERT_FALSE(backlog.failure) << step;
        EXPECT_EQ(tally.stamp, platform::file_stamp(log)) << step << ": the append was not counted";
        expect_size_of_file(step);
    };

    EXPECT_EQ(log_size(log, tally), std::nullopt);       // no log yet
    append_row(log, backlog, tally, TS, "a", true, 14);  // creates it: counted at the next check
    expect_size_of_file("the created log");
    append_own("an append", "b");
    append_own("a host with a quoted line break", "two\nlines, \"quoted\"");

    append_as_another_program(log, "2025-03-07 14:05:10,x,UP,3\n");
    expect_size_of_file("another program's row");
    append_own("an append after it", "c");
    // A row torn inside an open quote: the next append starts a line of its own after it, and
    // the quote still reads as the full count reads it.
    append_as_another_program(log, "2025-03-07 14:05:11,\"torn");
    expect_size_of_file("another program's torn row");
    append_own("an append after the torn row", "d");

    // A compaction leaves the tally holding the rewritten log.
    write_file(log, make_log(LOG_KEEP_ROWS + 3));
    expect_size_of_file("a rewrite by another program");
    auto hosts = states({"h0"});
    ASSERT_TRUE(compact_log(log, hosts, tally));
    EXPECT_EQ(tally.stamp, platform::file_stamp(log))
        << "the compaction did not count what it wrote";
    expect_size_of_file("the compacted log");
    EXPECT_EQ(log_size(log, tally)->records, LOG_KEEP_ROWS + 1);
    append_own("an append after the compaction", "h0");
    EXPECT_TRUE(compact_log(log, hosts, tally)) << "one row over, by the tally";
    expect_size_of_file("the compacted log once more");

    std::filesystem::remove(log);
    EXPECT_EQ(log_size(log, tally), std::nullopt);
    append_row(log, backlog, tally, TS, "e", true, 1);
    expect_size_of_file("the log made anew");
    EXPECT_EQ(log_size(log, tally)->records, 2u);
}

TEST(CountLogRecords, CountsTheFileOrNothingWhenUnreadable) {
    hostlark::testing::TempDir dir;
    EXPECT_EQ(count_log_records(dir / "missing"), std::nullopt);
    EXPECT_EQ(count_log_records(dir.path()), std::nullopt);  // a directory
    std::string big = "Timestamp,Host,Status,LatencyMs\n";
    // Longer than one read, with a quoted line break across piece boundaries.
    for (int i = 0; i < 5000; ++i)
        big += "2025-03-07 14:05:09,\"multi\nline " + std::to_string(i) + "\",UP,1\r\n";
    hostlark::testing::write_file(dir / "log", big);
    EXPECT_EQ(count_log_records(dir / "log"), 5001u);
}

}  // namespace
}  // namespace hostlark
