/*
 * Runs import_hosts on real CSV files in a temporary directory and checks everything an import may
 * touch: the host configuration, the per-host states, the two saved files, the probe schedule and
 * the status message. Each test starts from the same two hosts, imports a file and compares the
 * result with exact values. Configuration and states are parallel lists, so the tests check both
 * by the same index. A sentinel schedule entry and the absence of a config file show that a
 * refused import stopped before it changed anything.
 */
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
        // A setting that no CSV column carries, so a test can see that an import leaves the rest
        // of the configuration alone.
        app.config.timeout_ms = 1234;
        for (const auto& h : app.config.hosts) {
            // States are built from the configured hosts in the same order, which keeps both lists
            // parallel. The counters below differ from those of a fresh state, so a merge that
            // rebuilt the state would show.
            HostState s = new_host_state(h);
            s.up = true;
            s.probed = true;
            s.latency_ms = 12.5;
            s.checks = 3;
            s.ups = 2;
            s.history = {10, 0, 12};
            app.host_states.push_back(s);
        }
        // No configured host has this name, so finding it later means the schedule was left alone,
        // and its absence means the schedule was replaced.
        schedule.entries = {ScheduleEntry{{"sentinel", 99, "", std::nullopt}, {}, {}, 1, false}};
    }

    // Overwrites in.csv on each call, so a test can import several times in a row; each import
    // then works on the app the last one left.
    void import(std::string_view csv) {
        write_file(tmp / "in.csv", csv);
        import_hosts(app, tmp / "in.csv", schedule, paths);
    }

    std::vector<std::string> schedule_names() const {
        std::vector<std::string> names;
        for (const auto& e : schedule.entries)
            names.push_back(e.host.name);
        return names;
    }

    fs::path config_path() const { return paths.config_path; }
    fs::path hosts_csv_path() const { return paths.hosts_csv_path; }

    TempDir tmp;
    // Built from tmp, so tmp must stay declared above it: members are initialised in declaration
    // order.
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
    // The row changes settings, not measurements: the counts, history, up flag and latency from
    // SetUp survive the merge.
    EXPECT_EQ(merged.checks, 3u);
    EXPECT_EQ(merged.ups, 2u);
    EXPECT_EQ(merged.history, (std::deque<std::uint64_t>{10, 0, 12}));
    EXPECT_TRUE(merged.up);
    EXPECT_EQ(merged.latency_ms, 12.5);
    EXPECT_FALSE(app.host_states[1].alias.has_value()) << "a blank alias removes the old one";
    EXPECT_EQ(app.host_states[1].group, "default");
    EXPECT_EQ(app.host_states[1].checks, 3u);
    // The two appended hosts start with nothing counted and line up with the configuration by
    // index.
    for (std::size_t i : {2u, 3u}) {
        EXPECT_EQ(app.host_states[i].name, app.config.hosts[i].name);
        EXPECT_EQ(app.host_states[i].interval_m, app.config.hosts[i].interval_m);
        EXPECT_EQ(app.host_states[i].checks, 0u);
        EXPECT_TRUE(app.host_states[i].history.empty());
        EXPECT_FALSE(app.host_states[i].up);
    }

    // Both files on disk must match what the serialisers make of the merged configuration, so
    // memory and disk agree after an import.
    EXPECT_EQ(read_file(config_path()), config_json(app.config));
    EXPECT_EQ(read_file(hosts_csv_path()), hosts_csv(app.config.hosts));
    // The sentinel is gone, and the new entries follow the order of the configuration, not that of
    // the file.
    EXPECT_EQ(schedule_names(),
              (std::vector<std::string>{"8.8.8.8", "1.1.1.1", "new.host", "8.8.8.8x"}));
    ASSERT_EQ(schedule.entries.size(), 4u);
    EXPECT_EQ(schedule.entries[0].host.interval_m, 5u);
}

TEST_F(ImportHostsCsv, ANameRepeatedInTheFileEndsUpOnceWithItsLastValues) {
    import(HEADER +
           "x,1,g,a\n"
           "8.8.8.8,7,h,first\n"
           "x,2,h,\n"
           "8.8.8.8,8,i,second\n");
    // The first x row adds the host and the second updates it, so its blank alias removes "a". A
    // repeat thus acts on hosts added earlier in the same file as well as on those known before.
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
    // This second import has the interval column, so 9 replaces 2 while the group and alias, still
    // without columns, stay.
    EXPECT_EQ(app.config.hosts[1], host("1.1.1.1", 9, "external", "Google"));
    EXPECT_EQ(app.host_states[1].interval_m, 9u);
    EXPECT_EQ(read_file(config_path()), config_json(app.config));
}

TEST_F(ImportHostsCsv, NamesMatchByteForByte) {
    import(HEADER + "8.8.8.8.,1,g,\nGOOGLE,1,g,\n1.1.1.1 x,1,g,\n");
    // All three rows are new hosts, 2 + 3 = 5: a trailing dot or an inner space makes another
    // name, and an alias such as "Google" is not matched at all.
    EXPECT_EQ(app.config.hosts.size(), 5u);
    EXPECT_EQ(app.config.hosts[0], host("8.8.8.8", 1, "external"));
    EXPECT_EQ(app.config.hosts[1], host("1.1.1.1", 2, "external", "Google"));
}

// A row that cannot be used is left out with its line and reason; the rows around it still
// come in, and the summary says what happened to each kind.
TEST_F(ImportHostsCsv, RowsThatCannotBeUsedAreSkippedWithTheirLines) {
    // The hosts field is the number expected after the import, counting the two from SetUp.
    struct Case {
        std::string text;
        std::size_t hosts;
        std::string summary;
    };
    const std::vector<Case> cases{
        {HEADER + "new,1,g,\nshort,1,g\n", 3,
         "1 added, 0 updated, 0 unchanged, 1 skipped: line 3: 3 fields where the first line "
         "has 4"},
        {HEADER + std::string(254, 'n') + ",1,g,\nok,1,g,\n", 3,
         "1 added, 0 updated, 0 unchanged, 1 skipped: line 2: name is longer than 253 bytes"},
        {HEADER + "8.8.8.8,9,g,\nbad,1,g,\xFF\n", 2,
         "0 added, 1 updated, 0 unchanged, 1 skipped: line 3: not UTF-8"},
        {HEADER + "new,1,g,\n\"broken,1,g,\nnext,1,g,\n", 4,
         "2 added, 0 updated, 0 unchanged, 1 skipped: line 3: broken quoting"},
        {HEADER + "8.8.8.8,1,external,\n,5,g,\nx,-5,g,\ny,1.5,g,\nz,99999999999999999999,g,\n", 2,
         "0 added, 0 updated, 1 unchanged, 4 skipped: line 3: name is empty; line 4: interval "
         "must be a whole number of minutes from 0 to 10080; line 5: interval must be a whole "
         "number of minutes from 0 to 10080; and 1 more"},
    };
    // Restored before each case, so hosts added by one case cannot count in the next.
    const App initial = app;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        app = initial;
        import(c.text);
        EXPECT_EQ(app.config.hosts.size(), c.hosts);
        EXPECT_EQ(app.host_states.size(), c.hosts);
        ASSERT_TRUE(app.status);
        EXPECT_EQ(app.status->title, "Import");
        EXPECT_EQ(app.status->text, c.summary);
        // Skipped rows alone do not make a failure, even when nothing was added or updated, as in
        // the last case, where one row was valid but unchanged.
        EXPECT_FALSE(app.status->failure);
    }
    // Nothing usable at all is a failure.
    app = initial;
    import(HEADER + ",1,g,\n");
    ASSERT_TRUE(app.status);
    EXPECT_TRUE(app.status->failure);
    EXPECT_EQ(app.config, initial.config);
}

// Spreadsheets write semicolons or tabs in many locales, and a file need not have a header:
// the separator is read from the first line, which is a header only when it names a column.
// A file that leaves a column out leaves that value of a known host as it was.
TEST_F(ImportHostsCsv, SeparatorHeaderAndMissingColumns) {
    struct Case {
        std::string text;
        std::vector<HostConfig> hosts;
    };
    // Without a header the columns are taken in the order name, interval, group, alias; the tab
    // case stops at three, so "Google" stays. Header words match in any case, and "Host" stands
    // for the name column. In the quoting case a separator and a line break inside quotes belong
    // to the value, and the new host takes interval 2 and group "default" because the file has
    // neither column.
    const std::vector<Case> cases{
        {"name;interval_m;group;alias\nnew;4;lab;Box\n",
         {host("8.8.8.8", 1, "external"), host("1.1.1.1", 2, "external", "Google"),
          host("new", 4, "lab", "Box")}},
        {"new\t4\tlab\n1.1.1.1\t7\tdns\n",  // no header: the first row counts
         {host("8.8.8.8", 1, "external"), host("1.1.1.1", 7, "dns", "Google"),
          host("new", 4, "lab")}},
        {"8.8.8.8\n1.1.1.1\n",  // names only: known hosts keep everything
         {host("8.8.8.8", 1, "external"), host("1.1.1.1", 2, "external", "Google")}},
        {"Alias,Host\nDNS,8.8.8.8\n",  // a header names its columns in any order
         {host("8.8.8.8", 1, "external", "DNS"), host("1.1.1.1", 2, "external", "Google")}},
        {"name;alias\n\"a;b\";\"x\ny\"\n",  // quoting works with any separator
         {host("8.8.8.8", 1, "external"), host("1.1.1.1", 2, "external", "Google"),
          host("a;b", 2, "default", "x\ny")}},
    };
    const App initial = app;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        app = initial;
        import(c.text);
        EXPECT_EQ(app.config.hosts, c.hosts);
    }
}

#ifndef _WIN32
// A FIFO once froze the program until something was written into it, and a device fed it
// without end. (Windows has neither in its file system; its own test reads a device.)
TEST_F(ImportHostsCsv, AnythingButARegularFileChangesNothing) {
    // Opening a FIFO with no writer for reading blocks, so a regression here would hang the test
    // rather than fail an assertion.
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
    // The link sits in an ordinary directory under an ordinary name, so the check has to look at
    // what it points to.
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
    // Grows the small valid file to one byte over the limit, so its size is the reason for the
    // refusal.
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
    // Spaces after "b" pad the file to exactly MAX_IMPORT_BYTES. Trimming takes them off again, so
    // the name is "b" and not one beyond the 253-byte limit. With a and b added, the two hosts
    // become four.
    write_file(tmp / "big.csv",
               head + std::string(MAX_IMPORT_BYTES - head.size() - tail.size(), ' ') + tail);
    app.update_state = update::Idle{};
    import_hosts(app, tmp / "big.csv", schedule, paths);
    EXPECT_TRUE(std::holds_alternative<update::Idle>(app.update_state));
    EXPECT_EQ(app.config.hosts.size(), 4u);
}

TEST_F(ImportHostsCsv, MissingFileChangesNothingAndSaysSo) {
    import_hosts(app, tmp / "absent.csv", schedule, paths);
    EXPECT_EQ(app.config.hosts.size(), 2u);
    EXPECT_FALSE(fs::exists(config_path()));
    EXPECT_EQ(schedule_names(), std::vector<std::string>{"sentinel"});
    ASSERT_TRUE(app.status);
    EXPECT_TRUE(app.status->failure);
    EXPECT_TRUE(app.status->text.starts_with("import failed: ")) << app.status->text;
    // The reason is the system's own words, which differ between systems.
    const std::string& text = app.status->text;
    // The message must name the file and then give a reason, so the test looks for the name with
    // its colon and checks that more text follows.
    const auto named = text.find("absent.csv: ");
    ASSERT_NE(named, std::string::npos) << text;
    EXPECT_GT(text.size(), named + std::string("absent.csv: ").size()) << "a reason follows";
}

TEST_F(ImportHostsCsv, HeaderOnlyStillSavesAndReplacesTheSchedule) {
    const Config before = app.config;
    import(HEADER);
    // A file without rows is a valid import that changes no host. It still writes both files and
    // rebuilds the schedule, unlike a file that cannot be read.
    EXPECT_EQ(app.config, before);
    EXPECT_EQ(read_file(config_path()), config_json(before));
    EXPECT_EQ(read_file(hosts_csv_path()), hosts_csv(before.hosts));
    EXPECT_EQ(schedule_names(), (std::vector<std::string>{"8.8.8.8", "1.1.1.1"}));
}

TEST_F(ImportHostsCsv, AnExportedFileImportsBackUnchanged) {
    // The comma, the quotes and the line break each need CSV quoting, and 0 is the lowest interval
    // the import accepts.
    app.config.hosts.push_back(host("odd, \"name\"", 0, "g", "multi\nline"));
    // The state is added along with the host, since the two lists must stay the same length.
    app.host_states.push_back(new_host_state(app.config.hosts.back()));
    const Config before = app.config;
    auto exported = export_hosts_csv(app.config.hosts, tmp / "out");
    ASSERT_TRUE(exported.has_value()) << exported.error().text;
    import_hosts(app, *exported, schedule, paths);
    EXPECT_EQ(app.config, before);
    EXPECT_EQ(app.host_states.size(), 3u);
    EXPECT_EQ(schedule.entries.size(), 3u);
    // The hosts file saved by the import equals the export byte for byte, so exporting and
    // importing again does not drift.
    EXPECT_EQ(read_file(hosts_csv_path()), read_file(*exported));
}

}  // namespace
}  // namespace hostlark
