#include "app/rollup_keeping.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "monitor/rollup.h"
#include "storage/data_paths.h"
#include "support/test_support.h"

namespace hostlark {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

constexpr WallSeconds HOUR{std::chrono::seconds(1'780'000'000 / 3600 * 3600)};

ProbeSample up(double ms) {
    return {true, ms, 1, 1, std::nullopt};
}

RollupSet read_hours(const std::filesystem::path& path) {
    RollupSet set;
    EXPECT_TRUE(read_rollups(path, set));
    return set;
}

// An hour goes to the file once it has ended, and the open one at exit; a write that fails
// keeps the hours pending, says why in the footer, and the next write that works takes them.
TEST(KeepRollups, EndedHoursAreWrittenAndAFailedWriteKeepsThem) {
    TempDir dir;
    App app;
    const DataPaths paths = data_paths_in(dir.path());
    add_probe(app.pending_hours, "web", HOUR + 10min, up(12));
    add_probe(app.pending_hours, "web", HOUR + 1h + 5min, up(14));
    const RollupSet all = app.pending_hours;

    EXPECT_FALSE(keep_rollups(app, paths, WallClock::time_point(HOUR + 59min)));
    EXPECT_FALSE(std::filesystem::exists(paths.hour_rollups_path));

    std::filesystem::create_directory(paths.hour_rollups_path);
    EXPECT_TRUE(keep_rollups(app, paths, WallClock::time_point(HOUR + 1h + 6min)));
    ASSERT_TRUE(app.rollup_failure);
    EXPECT_NE(app.rollup_failure->find("uptime-hours.csv"), std::string::npos);
    EXPECT_EQ(app.pending_hours, all);

    std::filesystem::remove(paths.hour_rollups_path);
    EXPECT_TRUE(keep_rollups(app, paths, WallClock::time_point(HOUR + 1h + 7min)));
    EXPECT_FALSE(app.rollup_failure);
    RollupSet first_hour = all;
    first_hour.hosts.at("web").erase(HOUR + 1h);
    EXPECT_EQ(read_hours(paths.hour_rollups_path), first_hour);
    EXPECT_EQ(app.pending_hours.hosts.at("web").size(), 1u);

    write_open_hours(app, paths);
    EXPECT_EQ(read_hours(paths.hour_rollups_path), all);
    EXPECT_TRUE(app.pending_hours.empty());
}

// A missing hours file is rebuilt from the log at start-up; one that exists is left as it is,
// however little it holds.
TEST(KeepRollups, AMissingHoursFileIsRebuiltFromTheLog) {
    testing::ScopedTimeZone utc("UTC");
    TempDir dir;
    App app;
    const DataPaths paths = data_paths_in(dir.path());
    write_file(paths.uptime_log_path,
               "Timestamp,Host,Status,LatencyMs\n"
               "2026-05-28 20:05:00,web,UP,12\n"
               "2026-05-28 21:05:00,web,DOWN,\n");
    rebuild_rollups_if_missing(app, paths);
    EXPECT_FALSE(app.rollup_failure);
    auto expected = rollups_from_log(paths.uptime_log_path);
    ASSERT_TRUE(expected);
    EXPECT_EQ(expected->hosts.at("web").size(), 2u);
    EXPECT_EQ(read_hours(paths.hour_rollups_path), *expected);

    write_file(paths.hour_rollups_path, rollup_header());
    rebuild_rollups_if_missing(app, paths);
    EXPECT_EQ(read_file(paths.hour_rollups_path), rollup_header());
}

}  // namespace
}  // namespace hostlark
