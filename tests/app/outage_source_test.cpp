#include "app/outage_source.h"

#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "monitor/rollup.h"
#include "storage/data_paths.h"
#include "support/test_support.h"

namespace hostlark {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;
using testing::write_file;

// The list is filled when it opens and again when the log changes, but not before
// OUTAGE_REFRESH has passed; a changed hours file is read again, an unchanged one is not.
TEST(OutageSource, ReadsWhenItOpensAndAgainAsTheFilesChange) {
    testing::ScopedTimeZone utc("UTC");
    TempDir dir;
    const DataPaths paths = data_paths_in(dir.path());
    App app;
    app.config.hosts = {HostConfig{"web", 1, "lab", std::nullopt}};
    app.host_states = {new_host_state(app.config.hosts[0])};
    const auto t0 =
        WallClock::time_point(std::chrono::sys_days{std::chrono::year{2026} / 5 / 1} + 10h);
    write_file(paths.uptime_log_path,
               "Timestamp,Host,Status,LatencyMs\n"
               "2026-05-01 10:00:00,web,UP,5\n"
               "2026-05-01 10:01:00,web,DOWN,\n"
               "2026-05-01 10:02:00,web,UP,5\n");
    OutageSource source;
    EXPECT_FALSE(source.refresh(app, paths, t0));  // no list open
    app.mode = mode::Outages{};
    ASSERT_TRUE(source.refresh(app, paths, t0 + 3min));
    auto& list = std::get<mode::Outages>(app.mode);
    EXPECT_TRUE(list.loaded);
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_FALSE(source.refresh(app, paths, t0 + 3min + 1s)) << "nothing changed";

    {
        std::ofstream log(paths.uptime_log_path, std::ios::app);
        log << "2026-05-01 10:03:00,web,DOWN,\n";
    }
    EXPECT_FALSE(source.refresh(app, paths, t0 + 3min + 2s)) << "too soon after the last";
    ASSERT_TRUE(source.refresh(app, paths, t0 + 3min + OUTAGE_REFRESH));
    EXPECT_EQ(std::get<mode::Outages>(app.mode).entries.size(), 2u);

    // An hour before the log with a failed probe: in the hours file, written after the list
    // opened, it is read when the file changes.
    RollupSet hours;
    add_probe(hours, "web", WallSeconds(std::chrono::floor<std::chrono::seconds>(t0)) - 3h,
              ProbeSample{false, 0, 1, 0, std::nullopt});
    ASSERT_TRUE(write_rollups(paths.hour_rollups_path, hours));
    ASSERT_TRUE(source.refresh(app, paths, t0 + 3min + 2 * OUTAGE_REFRESH));
    const auto& entries = std::get<mode::Outages>(app.mode).entries;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.back().outage.resolution, OutageResolution::Hours);
}

}  // namespace
}  // namespace hostlark
