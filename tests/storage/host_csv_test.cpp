#include "storage/host_csv.h"

#include <cerrno>
#include <ctime>
#include <ostream>
#include <regex>
#include <system_error>

#include <gtest/gtest.h>

#include "storage/config.h"
#include "storage/printers.h"
#include "support/test_support.h"

namespace hostlark {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

using Hosts = std::vector<HostConfig>;

TEST(ExportFileName, IsPrefixLocalTimeAndExtension) {
    {
        ScopedEnv tz("TZ", "UTC0");
        ::tzset();
        EXPECT_EQ(export_file_name(1741356309), "hostlark-hosts-20250307-140509.csv");
        EXPECT_EQ(export_file_name(0), "hostlark-hosts-19700101-000000.csv");
    }
    {
        ScopedEnv tz("TZ", "XYZ-10");  // ten hours east of UTC
        ::tzset();
        EXPECT_EQ(export_file_name(1741356309), "hostlark-hosts-20250308-000509.csv");
    }
    ::tzset();
}

TEST(ExportHostsCsv, CreatesMissingDirectoriesAndNamesTheFullPath) {
    TempDir tmp;
    fs::path dir = tmp / "a" / "b" / "c";
    Hosts hosts = {host("8.8.8.8", 1, "external"),
                   host("web,1", 0, "say \"hi\"", "line one\nline two"),
                   host("\xE6\x97\xA5\xE6\x9C\xAC", 30, "", "x")};
    auto result = export_hosts_csv(hosts, dir);
    ASSERT_TRUE(result.ok()) << result.error().text;
    EXPECT_EQ(result->parent_path(), dir);
    EXPECT_TRUE(std::regex_match(result->filename().string(),
                                 std::regex(R"(hostlark-hosts-\d{8}-\d{6}\.csv)")))
        << *result;
    EXPECT_EQ(read_file(*result),
              "name,interval_m,group,alias\n"
              "8.8.8.8,1,external,\n"
              "\"web,1\",0,\"say \"\"hi\"\"\",\"line one\nline two\"\n"
              "\xE6\x97\xA5\xE6\x9C\xAC,30,,x\n");
}

TEST(ExportHostsCsv, EmptyListGivesTheHeaderOnly) {
    TempDir tmp;
    auto result = export_hosts_csv({}, tmp.path());
    ASSERT_TRUE(result.ok()) << result.error().text;
    EXPECT_EQ(read_file(*result), "name,interval_m,group,alias\n");
}

TEST(ExportHostsCsv, FailureCarriesTheSystemsDescription) {
    TempDir tmp;
    write_file(tmp / "plain", "not a directory");
    const std::string not_a_directory = std::generic_category().message(ENOTDIR);
    const std::string file_exists = std::generic_category().message(EEXIST);
    for (fs::path dir : {tmp / "plain", tmp / "plain" / "sub"}) {
        auto result = export_hosts_csv({host("a", 1, "g")}, dir);
        ASSERT_FALSE(result.ok()) << dir;
        const std::string& text = result.error().text;
        EXPECT_TRUE(text == not_a_directory || text == file_exists) << text;
    }
    EXPECT_EQ(read_file(tmp / "plain"), "not a directory");
}

struct ReadCase {
    const char* label;
    std::string text;
    std::optional<Hosts> expected;
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }
};

class ReadHostsCsv : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadHostsCsv, ParsesTheWholeFileOrNothing) {
    TempDir tmp;
    write_file(tmp / "in.csv", GetParam().text);
    EXPECT_EQ(read_hosts_csv(tmp / "in.csv"), GetParam().expected)
        << ::testing::PrintToString(GetParam().text);
}

const std::string HEADER = "name,interval_m,group,alias\n";

ReadCase interval_case(const char* label, const char* field, std::uint64_t expected) {
    return ReadCase{label, HEADER + "h,\"" + field + "\",g,\n", Hosts{host("h", expected, "g")}};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadHostsCsv,
    ::testing::Values(
        ReadCase{"header_only", HEADER, Hosts{}}, ReadCase{"empty_file", "", Hosts{}},
        ReadCase{"trims_every_field", HEADER + " a \t, 4 , g ,  x y  \n",
                 Hosts{host("a", 4, "g", "x y")}},
        ReadCase{"unicode_white_space_trimmed",
                 HEADER + "\xC2\xA0"
                          "a\xE3\x80\x80,1,\xE2\x80\x83g,\xC2\xA0\n",
                 Hosts{host("a", 1, "g")}},
        ReadCase{"empty_group_is_default", HEADER + "a,1,,\nb,1,  ,\n",
                 Hosts{host("a", 1, "default"), host("b", 1, "default")}},
        ReadCase{"blank_name_skipped", HEADER + "a,1,g,\n   ,3,h,z\n,4,i,\nb,2,g,\n",
                 Hosts{host("a", 1, "g"), host("b", 2, "g")}},
        ReadCase{"first_line_skipped_even_if_data", "a,1,g,x\nb,2,h,y\n",
                 Hosts{host("b", 2, "h", "y")}},
        ReadCase{"header_contents_never_examined",
                 "\xFF,\"\",zz,\n"
                 "a,1,g,\n",
                 Hosts{host("a", 1, "g")}},
        ReadCase{"quoted_fields", HEADER + "\"a,b\",\"7\",\"g \"\"q\"\"\",\"x,\n\"\"y\"\"\"\n",
                 Hosts{host("a,b", 7, "g \"q\"", "x,\n\"y\"")}},
        ReadCase{"crlf_and_cr_endings", "name,interval_m,group,alias\r\na,1,g,x\r\nb,2,h,\rc,3,i,z",
                 Hosts{host("a", 1, "g", "x"), host("b", 2, "h"), host("c", 3, "i", "z")}},
        ReadCase{"one_field_file", "name\nalpha\n beta \n",
                 Hosts{host("alpha", 2, "default"), host("beta", 2, "default")}},
        ReadCase{"two_field_file", "name,interval_m\nalpha,9\n",
                 Hosts{host("alpha", 9, "default")}},
        ReadCase{"fields_after_the_fourth_ignored", "n,i,g,a,extra\nalpha,9,g,al,zzz\n",
                 Hosts{host("alpha", 9, "g", "al")}},
        ReadCase{"duplicates_kept_in_order", HEADER + "x,1,g,a\nx,2,h,\n",
                 Hosts{host("x", 1, "g", "a"), host("x", 2, "h")}},
        ReadCase{"short_row_fails_everything", HEADER + "a,1,g,\nb,2,h\nc,3,i,\n", std::nullopt},
        ReadCase{"long_row_fails_everything", HEADER + "a,1,g,\nb,2,h,,\n", std::nullopt},
        ReadCase{"short_blank_row_fails", HEADER + "a,1,g,\n  \n", std::nullopt},
        ReadCase{"invalid_utf8_fails_everything", HEADER + "a,1,g,\nb,2,h,\xC3(\n", std::nullopt},
        ReadCase{"invalid_utf8_in_skipped_row_fails", HEADER + " ,2,\xFF,\n", std::nullopt},
        interval_case("plus_sign", "+5", 5), interval_case("leading_zeros", "007", 7),
        interval_case("surrounded_by_spaces", " 3 ", 3), interval_case("zero", "0", 0),
        interval_case("u64_max", "18446744073709551615", UINT64_MAX),
        interval_case("overflow", "18446744073709551616", 2), interval_case("negative", "-1", 2),
        interval_case("fraction", "1.5", 2), interval_case("letters", "abc", 2),
        interval_case("empty", "", 2), interval_case("plus_alone", "+", 2),
        interval_case("two_signs", "++1", 2), interval_case("inner_space", "1 0", 2)),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ReadHostsCsv, MissingFileFails) {
    TempDir tmp;
    EXPECT_FALSE(read_hosts_csv(tmp / "absent.csv").has_value());
    EXPECT_FALSE(read_hosts_csv(tmp.path()).has_value());
}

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
        import_hosts_csv(app, tmp / "in.csv", schedule, config_path(), hosts_csv_path());
    }

    std::vector<std::string> schedule_names() const {
        std::vector<std::string> names;
        for (const auto& e : schedule.entries)
            names.push_back(e.name);
        return names;
    }

    fs::path config_path() const { return tmp / "moxlet.json"; }
    fs::path hosts_csv_path() const { return tmp / "hosts.csv"; }

    TempDir tmp;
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

TEST_F(ImportHostsCsv, MissingFileChangesNothing) {
    import_hosts_csv(app, tmp / "absent.csv", schedule, config_path(), hosts_csv_path());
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
    ASSERT_TRUE(exported.ok()) << exported.error().text;
    import_hosts_csv(app, *exported, schedule, config_path(), hosts_csv_path());
    EXPECT_EQ(app.config, before);
    EXPECT_EQ(app.host_states.size(), 3u);
    EXPECT_EQ(schedule.entries.size(), 3u);
    EXPECT_EQ(read_file(hosts_csv_path()), read_file(*exported));
}

}  // namespace
}  // namespace hostlark
