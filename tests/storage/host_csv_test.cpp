/*
 * Checks the writing of host lists to CSV and the reading of them back. Export creates the
 * directory, names the file after the local time and quotes fields where needed. Import yields
 * rows whose missing columns stay absent, and these either become new hosts with defaults or are
 * merged into a known host. A malformed row makes the whole read fail, whereas an unusable
 * interval only falls back to the default.
 */
#include "storage/host_csv.h"

#include <cerrno>
#include <ctime>
#include <ostream>
#include <regex>
#include <system_error>

#include <gtest/gtest.h>

#include "storage/config.h"
#include "support/printers.h"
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
        // The zone must be reread with tzset after each change to TZ. The block limits the
        // override's lifetime, so the last tzset runs once both overrides have ended.
        ScopedEnv tz("TZ", "UTC0");
        ::tzset();
        EXPECT_EQ(export_file_name(1741356309), "hostlark-hosts-20250307-140509.csv");
        EXPECT_EQ(export_file_name(0), "hostlark-hosts-19700101-000000.csv");
    }
    {
        // POSIX reverses the sign, so -10 means UTC+10. 14:05:09 on the 7th becomes 00:05:09 on
        // the 8th, which shows that the date is local as well as the time.
        ScopedEnv tz("TZ", "XYZ-10");  // ten hours east of UTC
        ::tzset();
        EXPECT_EQ(export_file_name(1741356309), "hostlark-hosts-20250308-000509.csv");
    }
    ::tzset();
}

TEST(ExportHostsCsv, CreatesMissingDirectoriesAndNamesTheFullPath) {
    TempDir tmp;
    fs::path dir = tmp / "a" / "b" / "c";
    // Between them the hosts hold a comma, quotes, a line break, non-ASCII bytes and empty fields.
    // Only the first three cause quoting, and inner quotes are doubled.
    Hosts hosts = {host("8.8.8.8", 1, "external"),
                   host("web,1", 0, "say \"hi\"", "line one\nline two"),
                   host("\xE6\x97\xA5\xE6\x9C\xAC", 30, "", "x")};
    auto result = export_hosts_csv(hosts, dir);
    ASSERT_TRUE(result.has_value()) << result.error().text;
    EXPECT_EQ(result->parent_path(), dir);
    // The time in the name comes from the clock, so only its shape can be checked.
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
    ASSERT_TRUE(result.has_value()) << result.error().text;
    EXPECT_EQ(read_file(*result), "name,interval_m,group,alias\n");
}

TEST(ExportHostsCsv, FailureCarriesTheSystemsDescription) {
    TempDir tmp;
    write_file(tmp / "plain", "not a directory");
    const std::string not_a_directory = std::generic_category().message(ENOTDIR);
    const std::string file_exists = std::generic_category().message(EEXIST);
    // The first path is itself a file and the second has a file as its parent. Either system
    // message is accepted for both, since the wording depends on which step fails.
    for (fs::path dir : {tmp / "plain", tmp / "plain" / "sub"}) {
        auto result = export_hosts_csv({host("a", 1, "g")}, dir);
        ASSERT_FALSE(result.has_value()) << dir;
        const std::string& text = result.error().text;
        EXPECT_TRUE(text == not_a_directory || text == file_exists) << text;
    }
    EXPECT_EQ(read_file(tmp / "plain"), "not a directory");
}

// An expected value of nullopt means the read fails, while an empty list means it succeeds without
// any hosts.
struct ReadCase {
    const char* label;
    std::string text;
    std::optional<Hosts> expected;
    // Test output shows the label instead of the raw text, which may hold line breaks or invalid
    // UTF-8.
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }
};

class ReadHostsCsv : public ::testing::TestWithParam<ReadCase> {};

// What the rows become as new hosts.
std::optional<Hosts> as_new_hosts(std::optional<std::vector<ImportedHost>> rows) {
    // Keeps a failed read distinct from a file without rows.
    if (!rows) return std::nullopt;
    Hosts hosts;
    for (auto& row : *rows)
        hosts.push_back(host_from_imported(std::move(row)));
    return hosts;
}

TEST_P(ReadHostsCsv, ParsesTheWholeFileOrNothing) {
    TempDir tmp;
    // The rows are compared after conversion to hosts, so the defaults for missing columns,
    // interval 2 and group "default", are tested here too.
    write_file(tmp / "in.csv", GetParam().text);
    EXPECT_EQ(as_new_hosts(read_hosts_csv(tmp / "in.csv")), GetParam().expected)
        << ::testing::PrintToString(GetParam().text);
}

// A column the file does not have is absent from its rows, so that a merge cannot mistake it
// for a blank cell; a blank cell is there, and clears an alias.
TEST(ReadHostsCsv, ColumnsTheFileLacksAreAbsent) {
    TempDir tmp;
    // Each case adds one column to the one before. A blank group already reads as "default" at
    // this stage, while a blank alias stays an empty string.
    struct Case {
        const char* text;
        ImportedHost expected;
    } cases[] = {
        {"name\nalpha\n", {"alpha", std::nullopt, std::nullopt, std::nullopt}},
        {"name,interval_m\nalpha,9\n", {"alpha", 9, std::nullopt, std::nullopt}},
        {"name,interval_m,group\nalpha,9,\n", {"alpha", 9, "default", std::nullopt}},
        {"name,interval_m,group,alias\nalpha,9,g,\n", {"alpha", 9, "g", ""}},
    };
    for (const auto& c : cases) {
        write_file(tmp / "in.csv", c.text);
        auto rows = read_hosts_csv(tmp / "in.csv");
        ASSERT_TRUE(rows) << c.text;
        EXPECT_EQ(*rows, std::vector<ImportedHost>{c.expected}) << c.text;
    }
    HostConfig known = host("alpha", 1, "external", "Google");
    // Only the name is present, so interval, group and alias must all survive.
    merge_imported(known, {"alpha", std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(known, host("alpha", 1, "external", "Google"));
    // The present values replace the old ones, and an alias of nothing but spaces counts as blank,
    // so "Google" is cleared.
    merge_imported(known, {"alpha", 5, "lab", "  "});
    EXPECT_EQ(known, host("alpha", 5, "lab"));
}

const std::string HEADER = "name,interval_m,group,alias\n";

// Puts the interval in quotes, which shows that quoted fields are trimmed as well. An expected 2
// marks text that is not a usable number: 18446744073709551616 is one past the 64-bit maximum and
// gives 2 rather than wrapping to 0.
ReadCase interval_case(const char* label, const char* field, std::uint64_t expected) {
    return ReadCase{label, HEADER + "h,\"" + field + "\",g,\n", Hosts{host("h", expected, "g")}};
}

// The first line is never read as data, but its field count binds every row: under four columns,
// "b,2,h" has three fields and fails the file. A row with a blank name is skipped only after
// passing the same checks, so a line of spaces fails as a single field, and invalid UTF-8 in a
// skipped row still fails. Invalid UTF-8 in the first line is accepted.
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

// A file that cannot be read gives no value, unlike an empty file, which gives an empty list.
TEST(ReadHostsCsv, MissingFileFails) {
    TempDir tmp;
    EXPECT_FALSE(read_hosts_csv(tmp / "absent.csv").has_value());
    // Linux lets a directory be opened for reading and fails only at the read itself, so this
    // covers a later failure than the missing file does.
    EXPECT_FALSE(read_hosts_csv(tmp.path()).has_value());
}

}  // namespace
}  // namespace hostlark
