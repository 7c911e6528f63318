#include <sys/stat.h>

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/editing.h"
#include "storage/config.h"
#include "storage/host_csv.h"
#include "support/printers.h"
#include "support/test_support.h"

namespace hostlark {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

using Hosts = std::vector<HostConfig>;
const std::string HEADER = "name,interval_m,group,alias\n";

// An App with two hosts that have counted outcomes, its data files and a schedule whose
// contents show whether it was replaced.
class ImportHostsCsv : public ::testing::Test {
  protected:
    void SetUp() override {
        app.config.hosts = {host("8.8.8.8", 1, "external"),
                            host("1.1.1.1", 2, "external", "Google")};
        app.config.timeout_ms = 1234;
        for (const auto& h : app.config.hosts) {
            HostState s = new_host_state(h);
            s.up = true;
            s.probed = true;
            s.latency_ms = 12.5;
            s.checks = 3;
            s.ups = 2;
            s.history = {10, 0, 12};
            app.host_states.push_back(s);
        }
        schedule.entries = {ScheduleEntry{"sentinel", MonotonicClock::time_point{}, 99}};
    }

    void import(std::string_view csv) {
        write_file(tmp / "in.csv", csv);
        import_hosts(app, tmp / "in.csv", schedule, paths);
    }

    std::vector<std::string> schedule_names() const {
        std::vector<std::string> names;
        for (const auto& e : schedule.entries)
            names.push_back(e.name);
        return names;
    }

    fs::path config_path() const { return paths.config_path; }
    fs::path hosts_csv_path() const { return paths.hosts_csv_path; }

    TempDir tmp;
    DataPaths paths = data_paths_in(tmp.path());
    App app;
    ProbeScheduleData schedule;
};

TEST_F(ImportHostsCsv, MergesByNameKeepingCountersAndAppendsNewHosts) {
    import(HEADER +
           "  8.8.8.8  ,5,dns, Primary \n"
           "new.host,,,\n"
           "1.1.1.1,3,,   \n"
           "8.8.8.8x,4,g,\n");
    EXPECT_EQ(app.config.hosts,
              (Hosts{host("8.8.8.8", 5, "dns", "Primary"), host("1.1.1.1", 3, "default"),
                     host("new.host", 2, "default"), host("8.8.8.8x", 4, "g")}));
    EXPECT_EQ(app.config.timeout_ms, 1234u);

    ASSERT_EQ(app.host_states.size(), 4u);
    const HostState& merged = app.host_states[0];
    EXPECT_EQ(merged.name, "8.8.8.8");
    EXPECT_EQ(merged.interval_m, 5u);
    EXPECT_EQ(merged.group, "dns");
    EXPECT_EQ(merged.alias, "Primary");
    EXPECT_EQ(merged.checks, 3u);
    EXPECT_EQ(merged.ups, 2u);
    EXPECT_EQ(merged.history, (std::deque<std::uint64_t>{10, 0, 12}));
    EXPECT_TRUE(merged.up);
    EXPECT_EQ(merged.latency_ms, 12.5);
    EXPECT_FALSE(app.host_states[1].alias.has_value()) << "a blank alias removes the old one";
    EXPECT_EQ(app.host_states[1].group, "default");
    EXPECT_EQ(app.host_states[1].checks, 3u);
    for (std::size_t i : {2u, 3u}) {
        EXPECT_EQ(app.host_states[i].name, app.config.hosts[i].name);
        EXPECT_EQ(app.host_states[i].interval_m, app.config.hosts[i].interval_m);
        EXPECT_EQ(app.host_states[i].checks, 0u);
        EXPECT_TRUE(app.host_states[i].history.empty());
        EXPECT_FALSE(app.host_states[i].up);
    }

    EXPECT_EQ(read_file(config_path()), config_json(app.config));
    EXPECT_EQ(read_file(hosts_csv_path()), hosts_csv(app.config.hosts));
    EXPECT_EQ(schedule_names(),
              (std::vector<std::string>{"8.8.8.8", "1.1.1.1", "new.host", "8.8.8.8x"}));
    ASSERT_EQ(schedule.entries.size(), 4u);
    EXPECT_EQ(schedule.entries[0].interval_m, 5u);
}

TEST_F(ImportHostsCsv, ANameRepeatedInTheFileEndsUpOnceWithItsLastValues) {
    import(HEADER +
           "x,1,g,a\n"
           "8.8.8.8,7,h,first\n"
           "x,2,h,\n"
           "8.8.8.8,8,i,second\n");
    EXPECT_EQ(app.config.hosts,
              (Hosts{host("8.8.8.8", 8, "i", "second"), host("1.1.1.1", 2, "external", "Google"),
                     host("x", 2, "h")}));
    ASSERT_EQ(app.host_states.size(), 3u);
    EXPECT_EQ(app.host_states[2].name, "x");
    EXPECT_EQ(app.host_states[2].interval_m, 2u);
    EXPECT_FALSE(app.host_states[2].alias.has_value());
    EXPECT_EQ(app.host_states[0].alias, "second");
}

// A file of names only once reset every known host's interval, group and display name.
TEST_F(ImportHostsCsv, ColumnsTheFileLacksLeaveKnownHostsAsTheyWere) {
    import("name\n1.1.1.1\nnew.host\n");
    EXPECT_EQ(app.config.hosts,
              (Hosts{host("8.8.8.8", 1, "external"), host("1.1.1.1", 2, "external", "Google"),
                     host("new.host", 2, "default")}));
    EXPECT_EQ(app.host_states[1].alias, "Google");
    EXPECT_EQ(app.host_states[1].group, "external");

    import("name,interval_m\n1.1.1.1,9\n");
    EXPECT_EQ(app.config.hosts[1], host("1.1.1.1", 9, "external", "Google"));
    EXPECT_EQ(app.host_states[1].interval_m, 9u);
    EXPECT_EQ(read_file(config_path()), config_json(app.config));
}

TEST_F(ImportHostsCsv, NamesMatchByteForByte) {
    import(HEADER + "8.8.8.8.,1,g,\nGOOGLE,1,g,\n1.1.1.1 x,1,g,\n");
    EXPECT_EQ(app.config.hosts.size(), 5u);
    EXPECT_EQ(app.config.hosts[0], host("8.8.8.8", 1, "external"));
    EXPECT_EQ(app.config.hosts[1], host("1.1.1.1", 2, "external", "Google"));
}

TEST_F(ImportHostsCsv, AnyMalformedRecordChangesNothing) {
    const std::string bad_files[] = {
        HEADER + "new,1,g,\nshort,1,g\n",
        HEADER + "8.8.8.8,9,g,\nbad,1,g,\xFF\n",
        HEADER + "new,1,g,\n\"unterminated,1,g,\n",
        HEADER + "new,1,g,\n\"broken,1,g,\nnext,1,g,\n",
    };
    const Config before = app.config;
    write_file(config_path(), "old config");
    for (const auto& text : bad_files) {
        import(text);
        EXPECT_EQ(app.config, before) << text;
        EXPECT_EQ(app.host_states.size(), 2u);
        EXPECT_EQ(app.host_states[0].interval_m, 1u);
        EXPECT_EQ(read_file(config_path()), "old config");
        EXPECT_FALSE(fs::exists(hosts_csv_path()));
        EXPECT_EQ(schedule_names(), std::vector<std::string>{"sentinel"});
    }
}

#ifndef _WIN32
// A FIFO once froze the program until something was written into it, and a device fed it
// without end. (Windows has neither in its file system; its own test reads a device.)
TEST_F(ImportHostsCsv, AnythingButARegularFileChangesNothing) {
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", tmp / "zero");
    for (const char* name : {"fifo", "zero"}) {
        import_hosts(app, tmp / name, schedule, paths);
        EXPECT_EQ(app.config.hosts.size(), 2u) << name;
        EXPECT_FALSE(fs::exists(config_path())) << name;
        EXPECT_EQ(schedule_names(), std::vector<std::string>{"sentinel"});
        EXPECT_TRUE(std::holds_alternative<update::Idle>(app.update_state));
    }
}
#endif

TEST_F(ImportHostsCsv, AFileTooLargeToImportSaysSoAndChangesNothing) {
    write_file(tmp / "big.csv", HEADER + "a,1,g,\n");
    fs::resize_file(tmp / "big.csv", MAX_IMPORT_BYTES + 1);
    import_hosts(app, tmp / "big.csv", schedule, paths);
    EXPECT_EQ(app.config.hosts.size(), 2u);
    EXPECT_FALSE(fs::exists(config_path()));
    EXPECT_EQ(schedule_names(), std::vector<std::string>{"sentinel"});
    EXPECT_EQ(app.status,
              (StatusMessage{"Import", "import failed: the file is larger than 8 MiB", true}));
    EXPECT_TRUE(std::holds_alternative<update::Idle>(app.update_state));

    // Exactly at the limit is read.
    const std::string head = HEADER + "a,1,g,\nb";
    const std::string tail = ",1,g,\n";
    write_file(tmp / "big.csv",
               head + std::string(MAX_IMPORT_BYTES - head.size() - tail.size(), ' ') + tail);
    app.update_state = update::Idle{};
    import_hosts(app, tmp / "big.csv", schedule, paths);
    EXPECT_TRUE(std::holds_alternative<update::Idle>(app.update_state));
    EXPECT_EQ(app.config.hosts.size(), 4u);
}

TEST_F(ImportHostsCsv, MissingFileChangesNothing) {
    import_hosts(app, tmp / "absent.csv", schedule, paths);
    EXPECT_EQ(app.config.hosts.size(), 2u);
    EXPECT_FALSE(fs::exists(config_path()));
    EXPECT_EQ(schedule_names(), std::vector<std::string>{"sentinel"});
}

TEST_F(ImportHostsCsv, HeaderOnlyStillSavesAndReplacesTheSchedule) {
    const Config before = app.config;
    import(HEADER);
    EXPECT_EQ(app.config, before);
    EXPECT_EQ(read_file(config_path()), config_json(before));
    EXPECT_EQ(read_file(hosts_csv_path()), hosts_csv(before.hosts));
    EXPECT_EQ(schedule_names(), (std::vector<std::string>{"8.8.8.8", "1.1.1.1"}));
}

TEST_F(ImportHostsCsv, AnExportedFileImportsBackUnchanged) {
    app.config.hosts.push_back(host("odd, \"name\"", 0, "g", "multi\nline"));
    app.host_states.push_back(new_host_state(app.config.hosts.back()));
    const Config before = app.config;
    auto exported = export_hosts_csv(app.config.hosts, tmp / "out");
    ASSERT_TRUE(exported.has_value()) << exported.error().text;
    import_hosts(app, *exported, schedule, paths);
    EXPECT_EQ(app.config, before);
    EXPECT_EQ(app.host_states.size(), 3u);
    EXPECT_EQ(schedule.entries.size(), 3u);
    EXPECT_EQ(read_file(hosts_csv_path()), read_file(*exported));
}

}  // namespace
}  // namespace hostlark
