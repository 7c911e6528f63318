/*
 * Tests the settings file in both directions: text to Config through a strict reading, a lenient
 * one and the built-in defaults, and Config back to JSON and to a CSV copy of the hosts. Many
 * tests put one member into a small valid document, parse it and compare the result; the writer
 * tests compare exact text and parse it again. The load and save tests work on moxlet.json and
 * hosts.csv in a TempDir and check what is left on disk after a failure. The strict and lenient
 * documents differ in small ways that show in the expected values.
 */
#include "storage/config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <ostream>

#include "model/defaults.h"

#include <gtest/gtest.h>

#include "support/file_size_limit_posix.h"
#include "support/printers.h"
#include "support/test_support.h"

namespace hostlark {
namespace {

namespace fs = std::filesystem;
using testing::FileSizeLimit;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

// Expected values are built here. The settings default to what an empty JSON object reads as, so
// config({}) is also the expected result for such a file. Members without a parameter keep the
// defaults of Config itself.
Config config(std::vector<HostConfig> hosts, std::uint64_t timeout_ms = 1000,
              std::uint64_t graph_width = 20, std::string colors = "auto") {
    Config c{std::move(hosts), timeout_ms, graph_width};
    c.colors = std::move(colors);
    return c;
}

Config with_parallel(Config c, std::uint64_t parallel) {
    // config() has no parameter for this member, so the cases that expect a number other than the
    // default 8 wrap its result in this.
    c.parallel = parallel;
    return c;
}

// A document the strict reading accepts, with settings that differ from the defaults.
std::string strict_doc(const std::string& hosts) {
    // The values 1500 and 30 also show whether the text was read at all: text given up as unusable
    // yields default_config(), with 1000 and 20.
    return R"({"hosts": [)" + hosts + R"(], "timeout_ms": 1500, "graph_width": 30})";
}
// The same hosts without graph_width, which only the lenient reading accepts.
std::string lenient_doc(const std::string& hosts) {
    // The missing graph_width comes back as the default 20, so a result of 1500 together with 20
    // belongs to this document.
    return R"({"hosts": [)" + hosts + R"(], "timeout_ms": 1500})";
}

// The exact layout the writer must produce: two-space indents, no alias line for a host without
// one, and no line break after the closing brace. The end matters to the tests that insert a key
// at size() - 2, which is the line break before that brace; the key then follows graph_width. The
// contents are the first three built-in hosts with default settings, so the text also serves as a
// file from which the optional settings are absent.
const char* const EXAMPLE = R"({
  "hosts": [
    {
      "name": "8.8.8.8",
      "interval_m": 1,
      "group": "external"
    },
    {
      "name": "1.1.1.1",
      "interval_m": 2,
      "group": "external",
      "alias": "Google"
    },
    {
      "name": "192.168.1.1",
      "interval_m": 2,
      "group": "router"
    }
  ],
  "timeout_ms": 1000,
  "graph_width": 20
})";

TEST(DefaultConfig, IsTheFourBuiltInHosts) {
    Config d = default_config();
    // This must be an ASSERT, since the lines below index up to hosts[3] and would read past the
    // end of a shorter list.
    ASSERT_EQ(d.hosts.size(), 4u);
    EXPECT_EQ(d.hosts[0], host("8.8.8.8", 1, "external"));
    EXPECT_EQ(d.hosts[1], host("1.1.1.1", 2, "external", "Google"));
    EXPECT_EQ(d.hosts[2], host("192.168.1.1", 2, "router"));
    EXPECT_EQ(d.hosts[3].interval_m, 2u);
    EXPECT_EQ(d.hosts[3].group, "external");
    EXPECT_FALSE(d.hosts[3].alias.has_value());
    // The fourth name is left open here; the check asks for a dot and no more.
    EXPECT_NE(d.hosts[3].name.find('.'), std::string::npos) << "a DNS name";
    EXPECT_EQ(d.timeout_ms, 1000u);
    EXPECT_EQ(d.graph_width, 20u);
}

TEST(NewHostConfig, KeepsAnAliasWithAnyVisibleCharacterUntrimmed) {
    struct Case {
        std::optional<std::string> alias;
        std::optional<std::string> expected;
    };
    // An alias made of nothing but Unicode white space becomes nullopt, just as an empty one does.
    // One with anything else in it is kept whole: " Google " keeps both of its spaces.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {" \t\n", std::nullopt},
        {"\xC2\xA0\xE3\x80\x80", std::nullopt},  // NO-BREAK SPACE, IDEOGRAPHIC SPACE
        {" Google ", " Google "},
        {"\xE2\x80\x8B", "\xE2\x80\x8B"},  // ZERO WIDTH SPACE is not White_Space
    };
    for (const auto& c : cases) {
        HostConfig h = new_host_config("n", 3, "g", c.alias);
        EXPECT_EQ(h.alias, c.expected) << ::testing::PrintToString(c.alias);
        EXPECT_EQ(h, host("n", 3, "g", c.expected));
    }
}

// One text and the configuration it must give. The label becomes part of the test's name, so it
// has to be unique in the suite and made of letters, digits and underscores. PrintTo hands it to
// GoogleTest in place of a dump of the whole value.
struct ParseCase {
    const char* label;
    std::string text;
    Config expected;
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.label; }
};

class ParseConfig : public ::testing::TestWithParam<ParseCase> {};

// Text that is not one whole JSON value, or that holds invalid UTF-8 or a NUL after the value,
// gives default_config() with its four hosts. Valid JSON that the strict reading turns down goes
// to the lenient one, which starts from no hosts and default settings and takes what it can use.
// That is why an empty object, and even the bare number 5, gives an empty host list and not the
// built-in four.
TEST_P(ParseConfig, ReadsStrictlyThenLenientlyThenDefaults) {
    EXPECT_EQ(parse_config(GetParam().text), GetParam().expected) << GetParam().text;
}

// The empty alias tells the two readings apart: the strict one keeps it as "", the lenient one
// drops it to nullopt. An expected host("a", 5, "g", "") therefore means that the strict reading
// took the document, and host("a", 5, "g") that it was handed on to the lenient one.
const std::string ONE_HOST = R"({"name": "a", "interval_m": 5, "group": "g", "alias": ""})";

// The lenient reading takes interval_m if it is a whole number that fits 64 bits unsigned, else
// interval_s divided by 60 and rounded down, else 2. So 90 s gives 1, 30 s gives 0 and 180 s gives
// 3, while 2.5, 7.0, 1e1, -1 and 18446744073709551616 are no usable interval_m. Two hosts of one
// name keep the first entry in either reading, but a key given twice within one object keeps its
// last value. Names are compared with their case, so "a" and "A" both stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseConfig,
    ::testing::Values(
        // Unusable text: the defaults.
        ParseCase{"empty", "", default_config()},
        ParseCase{"not_json", "hosts: none", default_config()},
        ParseCase{"comment", "// hosts\n{}", default_config()},
        ParseCase{"trailing_text", strict_doc(ONE_HOST) + " x", default_config()},
        ParseCase{"second_value", "{} {}", default_config()},
        // The JSON reader takes a NUL for the end of its input; only JSON white space may
        // follow the value.
        ParseCase{"nul_after_strict_value", strict_doc(ONE_HOST) + std::string("\0garbage]]]", 11),
                  default_config()},
        ParseCase{"nul_after_lenient_value", std::string("{}\0", 3), default_config()},
        // Older Notepad writes a byte-order mark before otherwise valid text.
        ParseCase{"byte_order_mark", "\xEF\xBB\xBF" + strict_doc(ONE_HOST),
                  parse_config(strict_doc(ONE_HOST))},
        ParseCase{"invalid_utf8_in_string",
                  strict_doc("{\"name\": \"a\xFF\", \"interval_m\": 1, \"group\": \"g\"}"),
                  default_config()},
        ParseCase{"lone_surrogate", R"({"hosts": ["\ud800"]})", default_config()},
        // Strict: taken as read, empty alias included.
        ParseCase{"strict", strict_doc(ONE_HOST), config({host("a", 5, "g", "")}, 1500, 30)},
        ParseCase{"strict_trailing_json_whitespace", strict_doc(ONE_HOST) + " \t\r\n",
                  config({host("a", 5, "g", "")}, 1500, 30)},
        ParseCase{"strict_blank_alias", strict_doc(R"({"name": "a", "interval_m": 5, "group":
                  "g", "alias": "  "})"),
                  config({host("a", 5, "g", "  ")}, 1500, 30)},
        ParseCase{"strict_null_alias", strict_doc(R"({"name": "a", "interval_m": 5, "group":
                  "g", "alias": null})"),
                  config({host("a", 5, "g")}, 1500, 30)},
        ParseCase{"strict_empty_group_and_name", strict_doc(R"({"name": "", "interval_m": 0,
                  "group": "", "alias": ""})"),
                  config({host("", 0, "", "")}, 1500, 30)},
        ParseCase{"strict_u64_max", strict_doc(R"({"name": "a", "interval_m":
                  18446744073709551615, "group": "g", "alias": ""})"),
                  config({host("a", UINT64_MAX, "g", "")}, 1500, 30)},
        ParseCase{"strict_extra_keys_both_levels",
                  R"({"v": 2, "hosts": [{"name": "a", "interval_m": 5, "extra": [1],
                  "group": "g", "alias": ""}], "timeout_ms": 1500, "graph_width": 30,
                  "theme": {"x": 1}})",
                  config({host("a", 5, "g", "")}, 1500, 30)},
        ParseCase{"strict_same_key_in_two_objects",
                  strict_doc(ONE_HOST + R"(, {"name": "b", "interval_m": 1, "group": "h"})"),
                  config({host("a", 5, "g", ""), host("b", 1, "h")}, 1500, 30)},
        // Hosts are found by name everywhere; a second of the same name would be probed
        // without pause and never change on screen, so only the first is kept.
        ParseCase{"strict_duplicate_names_keep_the_first",
                  strict_doc(ONE_HOST + R"(, {"name": "b", "interval_m": 1, "group": "h"}, )" +
                             R"({"name": "a", "interval_m": 1, "group": "x"})"),
                  config({host("a", 5, "g", ""), host("b", 1, "h")}, 1500, 30)},
        ParseCase{"strict_empty_host_list", R"({"hosts": [], "timeout_ms": 0, "graph_width": 0})",
                  config({}, 0, 0)},
        // A key given twice anywhere fails the strict reading; the last value wins.
        ParseCase{"duplicate_top_level_key",
                  strict_doc(ONE_HOST).replace(1, 0, R"("timeout_ms": 7, )"),
                  config({host("a", 5, "g")}, 1500, 30)},
        ParseCase{"duplicate_host_key", strict_doc(R"({"name": "a", "name": "b",
                  "interval_m": 5, "group": "g", "alias": ""})"),
                  config({host("b", 5, "g")}, 1500, 30)},
        ParseCase{"duplicate_key_in_ignored_member",
                  R"({"x": {"k": 1, "k": 2}, "hosts": [)" + ONE_HOST +
                      R"(], "timeout_ms": 1500, "graph_width": 30})",
                  config({host("a", 5, "g")}, 1500, 30)},
        // The colour depth is optional and kept as written; start-up tells of a name it does
        // not know. Anything but a string is for the lenient reading, which leaves it out.
        ParseCase{"strict_colors",
                  R"({"hosts": [], "timeout_ms": 1500, "graph_width": 30, "colors": "256"})",
                  config({}, 1500, 30, "256")},
        ParseCase{"strict_colors_unknown_name_kept",
                  R"({"colors": "Sepia ", "hosts": [], "timeout_ms": 1500, "graph_width": 30})",
                  config({}, 1500, 30, "Sepia ")},
        ParseCase{"colors_not_a_string",
                  R"({"hosts": [)" + ONE_HOST +
                      R"(], "timeout_ms": 1500, "graph_width": 30, "colors": 256})",
                  config({host("a", 5, "g")}, 1500, 30)},
        ParseCase{"lenient_colors", R"({"hosts": ["a"], "timeout_ms": 1500, "colors": "none"})",
                  config({host("a", 2, "default")}, 1500, 20, "none")},
        ParseCase{"lenient_colors_not_a_string", R"({"hosts": [], "colors": ["16"]})", config({})},
        // The number of probes at once is optional, a whole number from 1 to 64. Anything
        // else is for the lenient reading, which takes the default for it.
        ParseCase{"strict_parallel", strict_doc(ONE_HOST).replace(1, 0, R"("parallel": 64, )"),
                  with_parallel(config({host("a", 5, "g", "")}, 1500, 30), 64)},
        ParseCase{"strict_parallel_one", strict_doc(ONE_HOST).replace(1, 0, R"("parallel": 1, )"),
                  with_parallel(config({host("a", 5, "g", "")}, 1500, 30), 1)},
        ParseCase{"parallel_zero", strict_doc(ONE_HOST).replace(1, 0, R"("parallel": 0, )"),
                  config({host("a", 5, "g")}, 1500, 30)},
        ParseCase{"parallel_too_many", strict_doc(ONE_HOST).replace(1, 0, R"("parallel": 65, )"),
                  config({host("a", 5, "g")}, 1500, 30)},
        ParseCase{"parallel_negative", strict_doc(ONE_HOST).replace(1, 0, R"("parallel": -4, )"),
                  config({host("a", 5, "g")}, 1500, 30)},
        ParseCase{"parallel_fraction", strict_doc(ONE_HOST).replace(1, 0, R"("parallel": 2.5, )"),
                  config({host("a", 5, "g")}, 1500, 30)},
        ParseCase{"parallel_string", strict_doc(ONE_HOST).replace(1, 0, R"("parallel": "4", )"),
                  config({host("a", 5, "g")}, 1500, 30)},
        ParseCase{"lenient_parallel", R"({"hosts": ["a"], "parallel": 3})",
                  with_parallel(config({host("a", 2, "default")}), 3)},
        ParseCase{"lenient_parallel_out_of_range", R"({"hosts": ["a"], "parallel": 100})",
                  config({host("a", 2, "default")})},
        ParseCase{"lenient_parallel_null", R"({"hosts": [], "parallel": null})", config({})},
        // Lenient readings.
        ParseCase{"empty_object", "{}", config({})},
        ParseCase{"array_root", R"(["8.8.8.8"])", config({})},
        ParseCase{"number_root", "5", config({})},
        ParseCase{"string_root", R"("8.8.8.8")", config({})},
        ParseCase{"hosts_not_array", R"({"hosts": {"name": "a"}, "graph_width": 9})",
                  config({}, 1000, 9)},
        ParseCase{"hosts_only_string", R"({"hosts": ["192.168.1.1"]})",
                  config({host("192.168.1.1", 2, "default")})},
        ParseCase{"other_element_types_skipped", R"({"hosts": [1, null, true, ["x"], "b", 2.5]})",
                  config({host("b", 2, "default")})},
        ParseCase{"lenient_drops_empty_alias", lenient_doc(ONE_HOST),
                  config({host("a", 5, "g")}, 1500)},
        ParseCase{"lenient_drops_blank_alias", lenient_doc(R"({"name": "a", "interval_m": 5,
                  "group": "g", "alias": " \u00a0"})"),
                  config({host("a", 5, "g")}, 1500)},
        ParseCase{"lenient_keeps_alias_untrimmed", lenient_doc(R"({"name": "a", "alias": " A "})"),
                  config({host("a", 2, "default", " A ")}, 1500)},
        ParseCase{"lenient_alias_not_string", strict_doc(R"({"name": "a", "interval_m": 5,
                  "group": "g", "alias": 7})"),
                  config({host("a", 5, "g")}, 1500, 30)},
        ParseCase{"interval_s_90", lenient_doc(R"({"name": "a", "interval_s": 90})"),
                  config({host("a", 1, "default")}, 1500)},
        ParseCase{"interval_s_30", lenient_doc(R"({"name": "a", "interval_s": 30})"),
                  config({host("a", 0, "default")}, 1500)},
        ParseCase{"interval_s_string", lenient_doc(R"({"name": "a", "interval_s": "90"})"),
                  config({host("a", 2, "default")}, 1500)},
        ParseCase{"interval_s_negative", lenient_doc(R"({"name": "a", "interval_s": -120})"),
                  config({host("a", 2, "default")}, 1500)},
        ParseCase{"interval_m_wins_over_interval_s",
                  lenient_doc(R"({"name": "a", "interval_m": 4, "interval_s": 600})"),
                  config({host("a", 4, "default")}, 1500)},
        ParseCase{"interval_m_fraction", strict_doc(R"({"name": "a", "interval_m": 2.5,
                  "group": "g"})"),
                  config({host("a", 2, "g")}, 1500, 30)},
        ParseCase{"interval_m_whole_float", strict_doc(R"({"name": "a", "interval_m": 7.0,
                  "group": "g"})"),
                  config({host("a", 2, "g")}, 1500, 30)},
        ParseCase{"interval_m_negative", strict_doc(R"({"name": "a", "interval_m": -1,
                  "group": "g"})"),
                  config({host("a", 2, "g")}, 1500, 30)},
        ParseCase{"interval_m_exponent", strict_doc(R"({"name": "a", "interval_m": 1e1,
                  "group": "g"})"),
                  config({host("a", 2, "g")}, 1500, 30)},
        ParseCase{"interval_m_too_big", strict_doc(R"({"name": "a", "interval_m":
                  18446744073709551616, "group": "g"})"),
                  config({host("a", 2, "g")}, 1500, 30)},
        ParseCase{"unusable_interval_m_falls_to_interval_s",
                  lenient_doc(R"({"name": "a", "interval_m": -1, "interval_s": 180})"),
                  config({host("a", 3, "default")}, 1500)},
        ParseCase{"lenient_empty_group_kept", lenient_doc(R"({"name": "a", "group": ""})"),
                  config({host("a", 2, "")}, 1500)},
        ParseCase{"lenient_missing_group", lenient_doc(R"({"name": "a"})"),
                  config({host("a", 2, "default")}, 1500)},
        ParseCase{"lenient_group_not_string", lenient_doc(R"({"name": "a", "group": 1})"),
                  config({host("a", 2, "default")}, 1500)},
        ParseCase{"lenient_name_missing", lenient_doc(R"({"group": "g"})"),
                  config({host("", 2, "g")}, 1500)},
        ParseCase{"lenient_name_not_string", lenient_doc(R"({"name": 5, "group": "h"})"),
                  config({host("", 2, "h")}, 1500)},
        ParseCase{"lenient_bad_settings", R"({"hosts": [], "timeout_ms": -5, "graph_width": "30"})",
                  config({})},
        ParseCase{"lenient_float_settings",
                  R"({"hosts": [], "timeout_ms": 1500.0, "graph_width": 2.5})", config({})},
        ParseCase{"lenient_duplicate_names_keep_the_first",
                  lenient_doc(R"("a", {"name": "A"}, {"name": "a", "interval_m": 1}, "a")"),
                  config({host("a", 2, "default"), host("A", 2, "default")}, 1500)},
        // Escapes in the file arrive as the characters they stand for.
        ParseCase{"escaped_and_non_ascii_names",
                  strict_doc(R"({"name": "tab\there\u0001\u001F\"\\\/", "interval_m": 1,
                  "group": "Gruppe \u00fc", "alias": "\u65e5\u672c 日本 \ud83d\ude00"})"),
                  config({host("tab\there\x01\x1F\"\\/", 1, "Gruppe \xC3\xBC",
                               "\xE6\x97\xA5\xE6\x9C\xAC \xE6\x97\xA5\xE6\x9C\xAC "
                               "\xF0\x9F\x98\x80")},
                         1500, 30)}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ConfigJson, MatchesTheDocumentedLayoutByteForByte) {
    Config c = default_config();
    // EXAMPLE holds only the first three built-in hosts, so the fourth is cut off before the
    // comparison.
    c.hosts.resize(3);
    EXPECT_EQ(config_json(c), EXAMPLE);
}

// A file from before the key reads and writes back byte for byte; a depth other than "auto"
// goes last, and reads back.
TEST(ConfigJson, WritesTheColourDepthOnlyWhenItIsNotAuto) {
    EXPECT_EQ(config_json(parse_config(EXAMPLE)), EXAMPLE);
    std::string with_colors = EXAMPLE;
    with_colors.insert(with_colors.size() - 2, ",\n  \"colors\": \"16\"");
    const Config sixteen = parse_config(with_colors);
    EXPECT_EQ(sixteen.colors, "16");
    EXPECT_EQ(config_json(sixteen), with_colors);
    // With the optional settings between them at their defaults, colors follows graph_width
    // directly, and the comma moves with it: graph_width gets one only because something comes
    // after it.
    EXPECT_EQ(config_json(config({}, 5, 6, "none")),
              "{\n  \"hosts\": [],\n  \"timeout_ms\": 5,\n  \"graph_width\": 6,\n"
              "  \"colors\": \"none\"\n}");
    // "auto" written out reads back as the default and is left out from then on.
    std::string with_auto = EXAMPLE;
    with_auto.insert(with_auto.size() - 2, ",\n  \"colors\": \"auto\"");
    EXPECT_EQ(config_json(parse_config(with_auto)), EXAMPLE);
    // A name start-up does not know is the user's to fix, and is kept for it.
    Config odd = config({host("a", 1, "g")}, 1000, 20, "sixteen \"16\"");
    // The name contains quotes, so it also has to pass through the writer's escaping and back.
    EXPECT_EQ(parse_config(config_json(odd)), odd);
}

// A file without the key reads and writes back byte for byte; any other number goes after
// the graph width and reads back.
TEST(ConfigJson, WritesTheNumberOfProbesAtOnceOnlyWhenItIsNotTheDefault) {
    // A file without the key reads as 8, the same as one that says 8, and both are written back
    // without it.
    EXPECT_EQ(parse_config(EXAMPLE).parallel, 8u);
    EXPECT_EQ(config_json(parse_config(EXAMPLE)), EXAMPLE);
    std::string with_parallel = EXAMPLE;
    with_parallel.insert(with_parallel.size() - 2, ",\n  \"parallel\": 1");
    const Config one = parse_config(with_parallel);
    EXPECT_EQ(one.parallel, 1u);
    EXPECT_EQ(config_json(one), with_parallel);
    // Sets three optional settings at once to pin their order after graph_width: parallel,
    // check_updates, colors. 64 is the largest number of probes the strict reading takes.
    Config all = config({}, 5, 6, "16");
    all.parallel = 64;
    all.check_updates = false;
    EXPECT_EQ(config_json(all),
              "{\n  \"hosts\": [],\n  \"timeout_ms\": 5,\n  \"graph_width\": 6,\n"
              "  \"parallel\": 64,\n  \"check_updates\": false,\n  \"colors\": \"16\"\n}");
    EXPECT_EQ(parse_config(config_json(all)), all);
    // The default written out reads back as the default and is left out from then on.
    std::string with_default = EXAMPLE;
    with_default.insert(with_default.size() - 2, ",\n  \"parallel\": 8");
    EXPECT_EQ(config_json(parse_config(with_default)), EXAMPLE);
}

TEST(ConfigJson, WritesAnEmptyHostListOnTheKeyLine) {
    EXPECT_EQ(config_json(config({}, 5, 6)),
              "{\n  \"hosts\": [],\n  \"timeout_ms\": 5,\n  \"graph_width\": 6\n}");
}

TEST(ConfigJson, EscapesOnlyQuotesBackslashesAndControlCharacters) {
    struct Case {
        std::string name;
        std::string written;
    };
    // Each pair is a raw name and the JSON string expected for it. Control characters that have a
    // short escape use it, as a tab does; the others below 0x20 become a four-digit hex escape in
    // lower case. 0x7F, the slash and UTF-8 text are written as they are. The NUL case states its
    // length, since a string built from the bare literal would end at the NUL.
    const Case cases[] = {
        {"a\"b", R"("a\"b")"},
        {"back\\slash", R"("back\\slash")"},
        {std::string("\0", 1), R"("\u0000")"},
        {"\x01\x1F\x1b", R"("\u0001\u001f\u001b")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {"\x0B", R"("\u000b")"},
        {"\x7F", "\"\x7F\""},
        {"/<>&'", R"("/<>&'")"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
    };
    for (const auto& c : cases) {
        std::string json = config_json(config({host(c.name, 1, "g")}));
        // The indent, the key and the comma are part of the search, so the name must stand on a
        // line of its own with another member after it.
        std::string expected_line = "      \"name\": " + c.written + ",\n";
        EXPECT_NE(json.find(expected_line), std::string::npos)
            << ::testing::PrintToString(c.name) << " gave\n"
            << json;
    }
}

TEST(ConfigJson, RoundTripsThroughTheStrictReading) {
    // Holds all 32 characters from 0x00 to 0x1F, the NUL included, which push_back stores like any
    // other.
    std::string every_control;
    for (char c = 0; c < 0x20; ++c)
        every_control.push_back(c);
    // Values at the edges: UINT64_MAX as interval and timeout, zeros, an empty and a blank alias,
    // and two names that differ only in case and so are not duplicates. Only the strict reading
    // keeps those two aliases, so the equality at the end also shows that it accepted the writer's
    // output.
    Config original = config(
        {
            host(every_control + "\"\\\x7F", 0, "", ""),
            host("\xE6\x97\xA5\xE6\x9C\xAC", UINT64_MAX, "g,\"h\"", "  "),
            host("plain", 7, "grp"),
            host("Plain", 8, "names differ in case only"),
        },
        UINT64_MAX, 0);
    EXPECT_EQ(parse_config(config_json(original)), original);
}

// The view is written only when it is not the first start's, so that a file that never had one
// saves as it did; it round-trips, and a broken view never costs the rest of the file.
TEST(ConfigJson, KeepsAViewOnlyWhenItIsNotTheDefault) {
    Config plain = config({host("a", 1, "g")});
    // The bare word is enough to search for, as nothing else in this small configuration contains
    // it.
    EXPECT_EQ(config_json(plain).find("view"), std::string::npos);

    Config shown = plain;
    // The six members all differ from their defaults, so the text below pins the whole block: the
    // order of its members, their deeper indent and its place at the end of the file.
    shown.view = ViewSettings{"nord", SortMode::Latency, true, "lan", true, HistoryRange::Last7d};
    const std::string json = config_json(shown);
    EXPECT_NE(json.find("  \"view\": {\n    \"theme\": \"nord\",\n    \"sort\": \"latency\",\n"
                        "    \"grouped\": true,\n    \"group_filter\": \"lan\",\n"
                        "    \"down_box\": true,\n    \"history_range\": \"7d\"\n  }\n}"),
              std::string::npos)
        << json;
    EXPECT_EQ(parse_config(json), shown);
    shown.view = ViewSettings{};
    shown.view.sort = SortMode::UpFirst;  // one member off its default writes the view
    EXPECT_EQ(parse_config(config_json(shown)), shown);

    struct Case {
        const char* view;
        ViewSettings read;
    };
    // Members of the view are judged one by one. In the first case the sort "name" is taken while
    // a number as theme and a text as grouped fall back to their defaults; in the second,
    // "fastest" leaves the sort Off, but "8h" still sets the range. A view that is no object gives
    // the defaults, and a member that is not known is passed over.
    const std::vector<Case> cases{
        {R"("view": {"sort": "name", "theme": 7, "grouped": "yes"})",
         {"", SortMode::Name, false, std::nullopt, false, HistoryRange::Last24h}},
        {R"("view": {"sort": "fastest", "history_range": "8h", "group_filter": null})",
         {"", SortMode::Off, false, std::nullopt, false, HistoryRange::Last8h}},
        {R"("view": [1, 2])", {}},
        {R"("view": {"down_box": true, "later": {"key": 1}})",
         {"", SortMode::Off, false, std::nullopt, true, HistoryRange::Last24h}},
    };
    for (const Case& c : cases) {
        const Config read =
            parse_config(R"({"hosts": [{"name": "a", "interval_m": 1, "group": "g"}],
            "timeout_ms": 1000, "graph_width": 20, )" +
                         std::string(c.view) + "}");
        EXPECT_EQ(read.view, c.read) << c.view;
        // Compared with the hosts of plain, which are the same single host, to show that the list
        // beside a bad view is still read.
        EXPECT_EQ(read.hosts, plain.hosts) << c.view;
    }
}

// A file from before the setting, which has no such key, must load and save back unchanged;
// only the check turned off is written.
TEST(CheckUpdates, AbsentIsOnAndSavesBackByteForByte) {
    TempDir tmp;
    write_file(tmp / "moxlet.json", EXAMPLE);
    ConfigLoad loaded = load_config_file(tmp / "moxlet.json", tmp / "hosts.csv");
    // Has to come before the next check: the built-in defaults have check_updates on as well, so
    // that check would pass without the file having been read.
    ASSERT_EQ(loaded.source, ConfigLoad::Source::File);
    EXPECT_TRUE(loaded.config.check_updates);
    ASSERT_TRUE(save_config(loaded.config, tmp / "moxlet.json", tmp / "hosts.csv").has_value());
    EXPECT_EQ(read_file(tmp / "moxlet.json"), EXAMPLE);
    EXPECT_TRUE(default_config().check_updates);
}

TEST(CheckUpdates, OffIsWrittenLastAndRoundTrips) {
    TempDir tmp;
    Config off = config({host("a", 1, "g")}, 900, 33);
    off.check_updates = false;
    ASSERT_TRUE(save_config(off, tmp / "moxlet.json", tmp / "hosts.csv").has_value());
    const std::string json = read_file(tmp / "moxlet.json");
    // The match runs to the very end of the text, so it also fails if a line break follows the
    // closing brace.
    EXPECT_TRUE(json.ends_with("  \"graph_width\": 33,\n  \"check_updates\": false\n}")) << json;
    ConfigLoad loaded = load_config_file(tmp / "moxlet.json", tmp / "hosts.csv");
    EXPECT_EQ(loaded.source, ConfigLoad::Source::File);
    EXPECT_EQ(loaded.config, off);
    // Saved again, the file stays as it was.
    ASSERT_TRUE(save_config(loaded.config, tmp / "moxlet.json", tmp / "hosts.csv").has_value());
    EXPECT_EQ(read_file(tmp / "moxlet.json"), json);
}

// Both readings take the key; a value that is no boolean turns the check off, since the key is
// only there to turn it off and that reading sends nothing anywhere.
TEST(CheckUpdates, OnlyAnAbsentKeyOrTrueLeavesItOn) {
    struct Case {
        const char* member;  // "" for none
        bool expected;
    };
    const Case cases[] = {
        {"", true},
        {R"(, "check_updates": true)", true},
        {R"(, "check_updates": false)", false},
        {R"(, "check_updates": "false")", false},
        {R"(, "check_updates": "true")", false},
        {R"(, "check_updates": 0)", false},
        {R"(, "check_updates": 1)", false},
        {R"(, "check_updates": null)", false},
        {R"(, "check_updates": {})", false},
    };
    for (const auto& c : cases) {
        // Both documents carry the same host, so each member is tried once with the required keys
        // present and once with graph_width missing, which forces the lenient reading.
        for (const std::string& doc : {strict_doc(ONE_HOST), lenient_doc(ONE_HOST)}) {
            std::string text = doc;
            // Position size() - 1 is the closing brace, so the member, which brings its own
            // leading comma, becomes the last one of the top-level object. An empty member leaves
            // the document as it was.
            text.insert(text.size() - 1, c.member);
            Config read = parse_config(text);
            EXPECT_EQ(read.check_updates, c.expected) << text;
            // Keeps the first two rows from passing by accident: had the text been given up, the
            // defaults would have check_updates on just as those rows expect, but a timeout of
            // 1000.
            EXPECT_EQ(read.timeout_ms, 1500u) << text << " was not read as a configuration";
        }
    }
}

// Mouse reports: on unless the key says false, written only when off, and a file without the
// key saves back unchanged (the first test above covers that for every optional key).
TEST(MouseSetting, OnlyFalseTurnsItOffAndOffRoundTrips) {
    // The opposite choice from check_updates: a value of the wrong type leaves the mouse on, so
    // "false" in quotes and the number 0 change nothing.
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {R"(, "mouse": true)", true},
        {R"(, "mouse": false)", false},
        {R"(, "mouse": "false")", true},
        {R"(, "mouse": 0)", true},
    };
    for (const auto& [member, expected] : cases) {
        for (const std::string& doc : {strict_doc(ONE_HOST), lenient_doc(ONE_HOST)}) {
            std::string text = doc;
            text.insert(text.size() - 1, member);
            Config read = parse_config(text);
            EXPECT_EQ(read.mouse, expected) << text;
            EXPECT_EQ(read.timeout_ms, 1500u) << text << " was not read as a configuration";
        }
    }
    EXPECT_TRUE(default_config().mouse);

    TempDir tmp;
    Config off = config({host("a", 1, "g")}, 900, 33);
    off.mouse = false;
    ASSERT_TRUE(save_config(off, tmp / "moxlet.json", tmp / "hosts.csv").has_value());
    const std::string json = read_file(tmp / "moxlet.json");
    EXPECT_NE(json.find("\"mouse\": false"), std::string::npos) << json;
    EXPECT_EQ(parse_config(json), off);
    // Turning it back on has to take the key out of the file, not write it as true. The second
    // save replaces the file that the first one left.
    off.mouse = true;
    ASSERT_TRUE(save_config(off, tmp / "moxlet.json", tmp / "hosts.csv").has_value());
    EXPECT_EQ(read_file(tmp / "moxlet.json").find("mouse"), std::string::npos);
}

// Both readings take the count, brought within 1 to 20; a value that is no count is one echo
// and never costs the file its other settings.
TEST(Echoes, ReadWithinTheirBoundsByEitherReading) {
    struct Case {
        const char* member;  // "" for none
        std::uint32_t expected;
    };
    // Whole numbers are brought to the nearer bound: 21 and even 18446744073709551615 give 20, and
    // 0 gives 1. This differs from parallel, where a number out of range is dropped for the
    // default. A negative number, a fraction, a text or null is no count and gives 1.
    const Case cases[] = {
        {"", 1},
        {R"(, "echoes": 5)", 5},
        {R"(, "echoes": 1)", 1},
        {R"(, "echoes": 20)", 20},
        {R"(, "echoes": 21)", 20},
        {R"(, "echoes": 18446744073709551615)", 20},
        {R"(, "echoes": 0)", 1},
        {R"(, "echoes": -3)", 1},
        {R"(, "echoes": 2.5)", 1},
        {R"(, "echoes": "5")", 1},
        {R"(, "echoes": null)", 1},
    };
    for (const auto& c : cases) {
        for (const std::string& doc : {strict_doc(ONE_HOST), lenient_doc(ONE_HOST)}) {
            std::string text = doc;
            text.insert(text.size() - 1, c.member);
            const Config read = parse_config(text);
            EXPECT_EQ(read.echoes, c.expected) << text;
            EXPECT_EQ(read.timeout_ms, 1500u) << text << " was not read as a configuration";
            // default_config() has four hosts, so a count of one shows that the document's own
            // list was kept.
            EXPECT_EQ(read.hosts.size(), 1u) << text;
        }
    }
    EXPECT_EQ(default_config().echoes, 1u);
}

// One echo is left out, so that a file from before the key saves back byte for byte; any other
// count is written after the graph width and reads back.
TEST(Echoes, WrittenOnlyWhenNotOne) {
    EXPECT_EQ(config_json(parse_config(EXAMPLE)), EXAMPLE);
    std::string with_echoes = EXAMPLE;
    with_echoes.insert(with_echoes.size() - 2, ",\n  \"echoes\": 5");
    const Config five = parse_config(with_echoes);
    EXPECT_EQ(five.echoes, 5u);
    EXPECT_EQ(config_json(five), with_echoes);

    // Pins where echoes stands among the optional settings: after graph_width and before
    // check_updates and colors.
    Config all = config({host("a", 1, "g")}, 900, 33, "16");
    all.echoes = 20;
    all.check_updates = false;
    const std::string json = config_json(all);
    EXPECT_TRUE(
        json.ends_with("  \"graph_width\": 33,\n  \"echoes\": 20,\n"
                       "  \"check_updates\": false,\n  \"colors\": \"16\"\n}"))
        << json;
    EXPECT_EQ(parse_config(json), all);
}

// Each alert setting is read on its own by either reading: a wrong one keeps its default and
// never costs the file its hosts or its other settings.
TEST(AlertSettings, ReadEachOnItsOwnByEitherReading) {
    struct Case {
        const char* member;
        AlertSettings expected;
    };
    // Builds an expected value by changing only the named members of a default AlertSettings, so a
    // row states just what its document should alter. The parameter is auto because each lambda
    // has a type of its own.
    auto with = [](auto change) {
        AlertSettings settings;
        change(settings);
        return settings;
    };
    // An up_after of 5000 is brought down to 1000, whereas a loss of 101 percent leaves that
    // setting at its default. Members in one row do not affect each other: beside a down_after of
    // 0, up_after is still taken. For the command only an array of texts counts, and it is taken
    // whole or not at all: the 3 among the arguments, or the empty first one, discards the list.
    const Case cases[] = {
        {"", AlertSettings{}},
        {R"(, "down_after": 3, "up_after": 2)", with([](auto& a) {
             a.down_after = 3;
             a.up_after = 2;
         })},
        {R"(, "down_after": 0, "up_after": 5000)", with([](auto& a) { a.up_after = 1000; })},
        {R"(, "down_after": -2, "up_after": "3")", AlertSettings{}},
        {R"(, "retry_s": 10)", with([](auto& a) { a.retry_s = 10; })},
        {R"(, "retry_s": 0)", AlertSettings{}},
        {R"(, "degraded_ms": 150.5, "degraded_loss_pct": 20)", with([](auto& a) {
             a.degraded_ms = 150.5;
             a.degraded_loss_pct = 20.0;
         })},
        {R"(, "degraded_ms": -1, "degraded_loss_pct": 101)", AlertSettings{}},
        {R"(, "flap_changes": 8)", with([](auto& a) { a.flap_changes = 8; })},
        {R"(, "alert_bell": true, "alert_desktop": true)", with([](auto& a) {
             a.bell = true;
             a.desktop = true;
         })},
        {R"(, "alert_bell": "yes", "alert_desktop": 1)", AlertSettings{}},
        {R"(, "alert_command": ["/usr/local/bin/page", "--to", "ops"], "alert_timeout_s": 30)",
         with([](auto& a) {
             a.command = {"/usr/local/bin/page", "--to", "ops"};
             a.timeout_s = 30;
         })},
        // A text would need a shell to split it, so it runs nothing.
        {R"(, "alert_command": "/usr/local/bin/page --to ops")", AlertSettings{}},
        {R"(, "alert_command": ["/bin/page", 3])", AlertSettings{}},
        {R"(, "alert_command": ["", "x"])", AlertSettings{}},
        {R"(, "alert_command": [], "alert_timeout_s": 0)", AlertSettings{}},
    };
    for (const auto& c : cases) {
        for (const std::string& doc : {strict_doc(ONE_HOST), lenient_doc(ONE_HOST)}) {
            std::string text = doc;
            text.insert(text.size() - 1, c.member);
            const Config read = parse_config(text);
            EXPECT_EQ(read.alerts, c.expected) << text;
            EXPECT_EQ(read.timeout_ms, 1500u) << text << " was not read as a configuration";
            EXPECT_EQ(read.hosts.size(), 1u) << text;
        }
    }
}

// Defaults and unmuted hosts are left out, so a file from before the settings saves back byte
// for byte; every other value is written and reads back the same.
TEST(AlertSettings, WrittenOnlyWhenSetAndRoundTrip) {
    EXPECT_EQ(config_json(parse_config(EXAMPLE)), EXAMPLE);
    Config all = config({host("a", 1, "g"), host("b", 2, "g")});
    // Only the second host is muted, so the checks below can tell a key written for that host from
    // one written for both.
    all.hosts[1].mute = true;
    all.alerts.down_after = 3;
    all.alerts.up_after = 2;
    all.alerts.retry_s = 15;
    all.alerts.degraded_ms = 250;
    all.alerts.degraded_loss_pct = 12.5;
    all.alerts.flap_changes = 4;
    all.alerts.bell = true;
    all.alerts.desktop = true;
    all.alerts.command = {"/opt/page \"ops\"", "$(touch x)"};
    all.alerts.timeout_s = 20;
    const std::string json = config_json(all);
    EXPECT_NE(json.find("\"group\": \"g\",\n      \"mute\": true\n"), std::string::npos) << json;
    // This search starts one past the first hit, which the line before has shown to exist. Finding
    // nothing therefore means that the key occurs exactly once, and that the first host gets no
    // "mute": false.
    EXPECT_EQ(json.find("\"mute\"", json.find("\"mute\"") + 1), std::string::npos) << json;
    // The raw string needs the delimiter j, because its text contains a closing parenthesis
    // followed by a quote, which would end a plain one early. The command is an array on one line
    // with each argument quoted by itself, so spaces and shell characters stay within their
    // argument.
    EXPECT_NE(json.find(R"j("alert_command": ["/opt/page \"ops\"", "$(touch x)"])j"),
              std::string::npos)
        << json;
    // 12.5 has an exact binary form and so prints without a tail of digits; the comma shows that
    // another member follows.
    EXPECT_NE(json.find("\"degraded_loss_pct\": 12.5,"), std::string::npos) << json;
    EXPECT_EQ(parse_config(json), all);
}

// The raw log's kept rows and the roll-ups' kept days: a count brought within its range by
// either reading, a value that is no count the default; written only when not the default.
TEST(KeptHistory, ReadWithinItsRangeAndWrittenOnlyWhenSet) {
    // Both settings are read through functions of one signature, so that a single table can hold
    // rows for either. The lambdas capture nothing, which is what lets them convert to the plain
    // function pointer in the table, and the cast gives both the same return type.
    auto rows = [](const Config& c) { return c.log_keep_rows; };
    auto days = [](const Config& c) { return static_cast<std::uint64_t>(c.history_days); };
    // log_keep_rows goes from 100 to 1000000 with 10000 as default, history_days from 1 to 3660
    // with 400. A whole number outside the range is moved to the nearer end, so 10 rows become 100
    // and 0 days become 1. A negative number, a fraction or a number in quotes gives the default
    // instead.
    const struct {
        const char* member;
        std::uint64_t (*field)(const Config&);
        std::uint64_t expected;
    } cases[] = {
        {"", rows, 10000},
        {R"(, "log_keep_rows": 50000)", rows, 50000},
        {R"(, "log_keep_rows": 10)", rows, 100},
        {R"(, "log_keep_rows": 99999999999)", rows, 1000000},
        {R"(, "log_keep_rows": -1)", rows, 10000},
        {R"(, "log_keep_rows": "50000")", rows, 10000},
        {"", days, 400},
        {R"(, "history_days": 30)", days, 30},
        {R"(, "history_days": 0)", days, 1},
        {R"(, "history_days": 99999999999)", days, 3660},
        {R"(, "history_days": 1.5)", days, 400},
        {R"(, "history_days": "30")", days, 400},
    };
    for (const auto& [member, field, expected] : cases) {
        for (const std::string& doc : {strict_doc(ONE_HOST), lenient_doc(ONE_HOST)}) {
            std::string text = doc;
            text.insert(text.size() - 1, member);
            const Config read = parse_config(text);
            EXPECT_EQ(field(read), expected) << text;
            EXPECT_EQ(read.hosts.size(), 1u) << text;
        }
    }
    // EXAMPLE has neither key, so a writer that put out the defaults 10000 and 400 would fail the
    // next two lines.
    const std::string plain = config_json(parse_config(EXAMPLE));
    EXPECT_EQ(plain.find("log_keep_rows"), std::string::npos);
    EXPECT_EQ(plain.find("history_days"), std::string::npos);
    Config more = config({host("a", 1, "g")});
    more.log_keep_rows = 50000;
    more.history_days = 30;
    const std::string json = config_json(more);
    EXPECT_NE(json.find("\"log_keep_rows\": 50000"), std::string::npos) << json;
    EXPECT_NE(json.find("\"history_days\": 30"), std::string::npos) << json;
    EXPECT_EQ(parse_config(json), more);
}

// The metrics keys: a path of some text and a listen address as written, by either reading; a
// wrong value is no key and never costs the file its hosts; written only when set.
TEST(MetricsKeys, ReadWhenValidAndWrittenOnlyWhenSet) {
    using Keys = std::pair<std::optional<std::string>, std::optional<std::string>>;
    // The path needs some text and no NUL, and is otherwise taken as written, backslashes
    // included. The listen value needs a colon and a port, which 99999 is not, as ports end at
    // 65535. Before the colon these rows accept nothing at all, an IPv4 address, an IPv6 address
    // in brackets, or localhost; example.com, a name that would have to be looked up, reads as
    // unset, and so does a bare 9273.
    const std::pair<const char*, Keys> cases[] = {
        {"", {std::nullopt, std::nullopt}},
        {R"(, "metrics_file": "/var/lib/node_exporter/hostlark.prom")",
         {"/var/lib/node_exporter/hostlark.prom", std::nullopt}},
        {R"(, "metrics_file": "C:\\textfile_inputs\\hostlark.prom")",
         {"C:\\textfile_inputs\\hostlark.prom", std::nullopt}},
        {R"(, "metrics_file": "")", {std::nullopt, std::nullopt}},
        {R"(, "metrics_file": "a\u0000b")", {std::nullopt, std::nullopt}},
        {R"(, "metrics_file": 7)", {std::nullopt, std::nullopt}},
        {R"(, "metrics_file": null)", {std::nullopt, std::nullopt}},
        {R"(, "metrics_listen": "127.0.0.1:9273")", {std::nullopt, "127.0.0.1:9273"}},
        {R"(, "metrics_listen": ":9273")", {std::nullopt, ":9273"}},
        {R"(, "metrics_listen": "[::1]:9273")", {std::nullopt, "[::1]:9273"}},
        {R"(, "metrics_listen": "localhost:9273")", {std::nullopt, "localhost:9273"}},
        {R"(, "metrics_listen": "0.0.0.0:9273")", {std::nullopt, "0.0.0.0:9273"}},
        {R"(, "metrics_listen": "9273")", {std::nullopt, std::nullopt}},
        {R"(, "metrics_listen": "example.com:9273")", {std::nullopt, std::nullopt}},
        {R"(, "metrics_listen": "127.0.0.1:99999")", {std::nullopt, std::nullopt}},
        {R"(, "metrics_listen": 9273)", {std::nullopt, std::nullopt}},
        {R"(, "metrics_file": "m.prom", "metrics_listen": ":1")", {"m.prom", ":1"}},
    };
    for (const auto& [member, expected] : cases) {
        for (const std::string& doc : {strict_doc(ONE_HOST), lenient_doc(ONE_HOST)}) {
            std::string text = doc;
            text.insert(text.size() - 1, member);
            const Config read = parse_config(text);
            EXPECT_EQ(read.metrics_file, expected.first) << text;
            EXPECT_EQ(read.metrics_listen, expected.second) << text;
            EXPECT_EQ(read.hosts.size(), 1u) << text;
            EXPECT_EQ(read.timeout_ms, 1500u) << text;
        }
    }
    const std::string example = config_json(parse_config(EXAMPLE));
    // The part that both key names share covers the two of them in one search.
    EXPECT_EQ(example.find("metrics"), std::string::npos) << example;
    Config more = config({host("a", 1, "g")});
    more.metrics_file = "dir/hostlark \"1\".prom";
    more.metrics_listen = "[::1]:9273";
    const std::string json = config_json(more);
    // One search across the line break shows that the quotes in the path are escaped, that
    // metrics_listen comes directly after metrics_file, and that both are indented as top-level
    // members.
    EXPECT_NE(json.find(R"j(  "metrics_file": "dir/hostlark \"1\".prom",
  "metrics_listen": "[::1]:9273")j"),
              std::string::npos)
        << json;
    EXPECT_EQ(parse_config(json), more);
}

TEST(HostsCsv, HeaderThenOneQuotedWhereNeededRecordPerHost) {
    // A field is quoted when it holds a comma, a quote, a line feed or a carriage return, and
    // quotes inside it are doubled. A missing alias and an empty group are written as empty
    // fields, so host c ends in two commas. A line break inside a field is kept, which makes the
    // first record span two lines.
    std::string csv = hosts_csv(
        {host("a,b", 1, "say \"hi\"", "line\nbreak"), host("c", 0, ""), host("d", 12, "g\r", "x")});
    EXPECT_EQ(csv,
              "name,interval_m,group,alias\n"
              "\"a,b\",1,\"say \"\"hi\"\"\",\"line\nbreak\"\n"
              "c,0,,\n"
              "d,12,\"g\r\",x\n");
    EXPECT_EQ(hosts_csv({}), "name,interval_m,group,alias\n");
}

TEST(LoadConfig, MissingOrUnreadableFileGivesTheDefaults) {
    TempDir tmp;
    EXPECT_EQ(load_config(tmp / "moxlet.json"), default_config());
    // A directory exists and still cannot be read as a file, so this is another failure than the
    // missing file above.
    fs::create_directory(tmp / "dir.json");
    EXPECT_EQ(load_config(tmp / "dir.json"), default_config());
    EXPECT_FALSE(fs::exists(tmp / "moxlet.json")) << "loading never writes";
}

// A FIFO once left a blank screen forever and a link to /dev/zero ate the memory; both, and a
// file beyond any real host list, read as unreadable files do.
TEST(LoadConfig, AnythingButARegularFileOfASaneSizeGivesTheDefaults) {
    TempDir tmp;
    // Nothing opens this FIFO for writing, so a plain blocking open would hang the test instead of
    // failing it.
    ASSERT_EQ(::mkfifo((tmp / "fifo.json").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", tmp / "zero.json");
    write_file(tmp / "big.json", config_json(config({host("a", 1, "g")})));
    // One byte past the limit is the smallest size that must be refused. resize_file fills the
    // added part with zero bytes.
    fs::resize_file(tmp / "big.json", MAX_CONFIG_BYTES + 1);
    for (const char* name : {"fifo.json", "zero.json", "big.json"})
        EXPECT_EQ(load_config(tmp / name), default_config()) << name;
}

// Where and why a file is not a configuration, as the start-up message and the footer show it.
TEST(ReadConfigText, SaysWhereAndWhyTheTextIsUnusable) {
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"{\n  \"hosts\": [\"a\",],\n  \"timeout_ms\": 1\n}",
         "line 2, column 17: syntax error while parsing value - unexpected ']'; expected '[', "
         "'{', or a literal"},
        {"",
         "line 1, column 1: syntax error while parsing value - unexpected end of input; "
         "expected '[', '{', or a literal"},
        {"{\"hosts\": [\"a\xFF\"]}", "line 1, column 14: not UTF-8 text"},
        {"{}\n\n  " + std::string("\0", 1), "line 3, column 3: a NUL byte"},
    };
    for (const auto& c : cases) {
        auto read = read_config_text(c.text);
        ASSERT_FALSE(read.has_value()) << ::testing::PrintToString(c.text);
        EXPECT_EQ(read.error().text, c.expected) << ::testing::PrintToString(c.text);
    }
}

// A file that exists but cannot be used is never taken for an absent one: the caller learns
// why, and the hosts come from the CSV copy when it has any.
TEST(LoadConfigFile, TellsAMissingFileFromAnUnusableOne) {
    // The steps share one pair of paths and build on each other: no files, a broken JSON file, the
    // same with a CSV copy beside it, an oversized file and a usable one. Their order matters, as
    // BuiltIn is expected only while hosts.csv does not exist yet.
    TempDir tmp;
    const fs::path json = tmp / "moxlet.json";
    const fs::path csv = tmp / "hosts.csv";

    ConfigLoad missing = load_config_file(json, csv);
    EXPECT_EQ(missing.source, ConfigLoad::Source::Missing);
    EXPECT_FALSE(missing.problem);
    EXPECT_EQ(missing.config, default_config());

    write_file(json, "{\"hosts\": [],}");
    ConfigLoad broken = load_config_file(json, csv);
    EXPECT_EQ(broken.source, ConfigLoad::Source::BuiltIn);
    ASSERT_TRUE(broken.problem);
    // The brace after the comma is character 14. The message begins with the bare file name,
    // without the directory.
    EXPECT_TRUE(broken.problem->starts_with("moxlet.json: line 1, column 14: syntax error"))
        << *broken.problem;
    EXPECT_EQ(broken.config, default_config());

    write_file(csv, "name,interval_m,group,alias\nlan.host,7,lab,Printer\n");
    ConfigLoad from_copy = load_config_file(json, csv);
    // The copy supplies hosts only: it has no columns for the settings, so those take their
    // defaults. The problem is still reported, so the caller can tell that the JSON file itself
    // was not used.
    EXPECT_EQ(from_copy.source, ConfigLoad::Source::HostsCopy);
    EXPECT_TRUE(from_copy.problem);
    EXPECT_EQ(from_copy.config, config({host("lan.host", 7, "lab", "Printer")}));

    // The same broken file, now one byte over the limit. The size is named as the problem, and not
    // the syntax error the text still contains.
    fs::resize_file(json, MAX_CONFIG_BYTES + 1);
    ConfigLoad big = load_config_file(json, csv);
    ASSERT_TRUE(big.problem);
    EXPECT_EQ(*big.problem, "moxlet.json: larger than 32 MiB");

    write_file(json, "\xEF\xBB\xBF" + config_json(config({host("a", 1, "g")})));
    ConfigLoad bom = load_config_file(json, csv);
    EXPECT_EQ(bom.source, ConfigLoad::Source::File);
    EXPECT_FALSE(bom.problem);
    // hosts.csv with lan.host is still there, so finding host a shows that a usable JSON file wins
    // over the copy.
    EXPECT_EQ(bom.config, config({host("a", 1, "g")}));
}

TEST(LoadConfigFile, LeavesOutNamesNoResolverAccepts) {
    TempDir tmp;
    // A name of exactly this length is kept, and one byte more is left out. The loss is told
    // through left_out and not as a problem, since the file itself could be used.
    const std::string longest(MAX_HOST_NAME_BYTES, 'n');
    write_file(tmp / "moxlet.json",
               config_json(config({host(longest, 1, "g"), host(longest + "n", 1, "g")})));
    ConfigLoad loaded = load_config_file(tmp / "moxlet.json", tmp / "hosts.csv");
    EXPECT_EQ(loaded.config.hosts, std::vector<HostConfig>{host(longest, 1, "g")});
    EXPECT_EQ(loaded.left_out, 1u);
    EXPECT_FALSE(loaded.problem);
}

TEST(KeepBrokenConfig, MovesTheFileAsideUnderATimedName) {
    TempDir tmp;
    // The zone is set for the length of the call because the new name holds a clock time:
    // 1741356309 is 2025-03-07 14:05:09 in UTC. tzset makes the C library read the changed TZ.
    // When the lambda returns, tz goes out of scope, which is why both callers run tzset once more
    // to pick up the value then in force.
    auto keep = [&] {
        ScopedEnv tz("TZ", "UTC0");
        ::tzset();
        auto kept = keep_broken_config(tmp / "moxlet.json", 1741356309);
        return kept;
    };
    write_file(tmp / "moxlet.json", "{broken");
    auto kept = keep();
    ::tzset();
    ASSERT_TRUE(kept.has_value()) << kept.error().text;
    EXPECT_EQ(kept->filename(), "moxlet.json.broken-20250307-140509");
    EXPECT_EQ(read_file(*kept), "{broken");
    EXPECT_FALSE(fs::exists(tmp / "moxlet.json"));

    write_file(tmp / "moxlet.json", "{broken again");
    auto second = keep();
    ::tzset();
    ASSERT_TRUE(second.has_value());
    // The same time gives the same name, which the first copy already holds, so a number is added.
    EXPECT_EQ(second->filename(), "moxlet.json.broken-20250307-140509-2");
    EXPECT_EQ(read_file(*kept), "{broken") << "an earlier copy is never replaced";
}

// What the next start could not read back is not written.
TEST(SaveConfig, RefusesAConfigurationTooLargeToLoadBack) {
    TempDir tmp;
    write_file(tmp / "moxlet.json", "old json");
    // Four names of a quarter of the limit reach the 32 MiB by themselves, and the digits, keys
    // and punctuation go past it. The digits also keep the names distinct, so that no host is a
    // duplicate of another.
    const std::string long_name(MAX_CONFIG_BYTES / 4, 'n');
    Config c = config({host(long_name + "1", 1, "g"), host(long_name + "2", 1, "g"),
                       host(long_name + "3", 1, "g"), host(long_name + "4", 1, "g")});
    // The copy has nowhere to go, which keeps the test short; the first failure is named.
    auto saved = save_config(c, tmp / "moxlet.json", tmp / "gone" / "hosts.csv");
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().text, "moxlet.json: larger than 32 MiB");
    EXPECT_EQ(read_file(tmp / "moxlet.json"), "old json");
}

TEST(SaveConfig, WritesBothFilesAndLoadsBack) {
    TempDir tmp;
    // Host x has an empty group and an alias with a comma and quotes, which the CSV text below
    // shows as an empty field and doubled quotes. The settings 900 and 33 differ from the
    // defaults, so the comparison after loading cannot succeed on defaults.
    Config c = config({host("8.8.8.8", 1, "external"), host("x", 3, "", "a, \"b\"")}, 900, 33);
    ASSERT_TRUE(save_config(c, tmp / "moxlet.json", tmp / "hosts.csv").has_value());
    std::string json = read_file(tmp / "moxlet.json");
    EXPECT_EQ(json, config_json(c));
    EXPECT_EQ(json.back(), '}') << "no trailing line break";
    EXPECT_EQ(read_file(tmp / "hosts.csv"),
              "name,interval_m,group,alias\n8.8.8.8,1,external,\nx,3,,\"a, \"\"b\"\"\"\n");
    EXPECT_EQ(load_config(tmp / "moxlet.json"), c);
    // Only the two files: no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 2);
}

TEST(SaveConfig, ReplacesALenientFileWithTheStrictForm) {
    TempDir tmp;
    // Only the lenient reading takes this text, as timeout_ms and graph_width are missing and
    // interval_s stands in for interval_m. The 120 seconds become an interval_m of 2.
    write_file(tmp / "moxlet.json",
               R"({"hosts": [{"name": "a", "interval_s": 120, "old": 1}], "theme": "x"})");
    Config c = load_config(tmp / "moxlet.json");
    EXPECT_EQ(c, config({host("a", 2, "default")}));
    ASSERT_TRUE(save_config(c, tmp / "moxlet.json", tmp / "hosts.csv").has_value());
    std::string json = read_file(tmp / "moxlet.json");
    // Saving writes from the Config alone. A key it has no place for, such as this top-level
    // theme, is gone after one load and save, and interval_s has become interval_m.
    EXPECT_EQ(json.find("interval_s"), std::string::npos);
    EXPECT_EQ(json.find("theme"), std::string::npos);
    EXPECT_EQ(parse_config(json), c);
}

TEST(SaveConfig, ReadOnlyDirectoryLeavesTheOldFilesIntact) {
    // The superuser may write into a directory whatever its mode says, so the save would succeed
    // and the failure below could not be brought about.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    TempDir tmp;
    write_file(tmp / "moxlet.json", "old json");
    write_file(tmp / "hosts.csv", "old csv\n");
    // Creating, renaming or removing a file needs write permission on its directory, so this
    // blocks the save although the two files themselves stay writable.
    fs::permissions(tmp.path(), fs::perms::owner_read | fs::perms::owner_exec);
    auto saved = save_config(default_config(), tmp / "moxlet.json", tmp / "hosts.csv");
    // Has to come before the first ASSERT, which leaves the function when it fails: the files
    // could not be removed from a directory that is still read-only.
    fs::permissions(tmp.path(), fs::perms::owner_all);
    ASSERT_FALSE(saved.has_value());
    // Neither file can be replaced here; the error returned is that of the JSON file, the first of
    // the two.
    EXPECT_EQ(saved.error().text, "moxlet.json: Permission denied");
    EXPECT_EQ(read_file(tmp / "moxlet.json"), "old json");
    EXPECT_EQ(read_file(tmp / "hosts.csv"), "old csv\n");
}

TEST(SaveConfig, AFailedWriteLeavesTheOldFilesIntact) {
    TempDir tmp;
    write_file(tmp / "moxlet.json", "old json");
    write_file(tmp / "hosts.csv", "old csv\n");
    platform::Result<void> saved;
    {
        // 16 bytes is less than either output, as the CSV header alone takes 28, so neither file
        // can be written out in full. The block ends the limit before the checks run, and saved is
        // declared outside it so that the result outlives the limit.
        FileSizeLimit limit(16);
        saved = save_config(default_config(), tmp / "moxlet.json", tmp / "hosts.csv");
    }
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().text, "moxlet.json: File too large");
    EXPECT_EQ(read_file(tmp / "moxlet.json"), "old json");
    EXPECT_EQ(read_file(tmp / "hosts.csv"), "old csv\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 2)
        << "temporary files are removed";
}

TEST(SaveConfig, MissingDirectoryCreatesNothingAndSaysWhy) {
    TempDir tmp;
    // Both paths lie in a directory that does not exist. The save must not create it, and the
    // error names the first of the two failures.
    auto saved =
        save_config(default_config(), tmp / "gone" / "moxlet.json", tmp / "gone" / "hosts.csv");
    EXPECT_FALSE(fs::exists(tmp / "gone"));
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().text, "moxlet.json: No such file or directory");
}

// The copy is still written when the configuration could not be, and the other way round;
// the failure named is the first one.
TEST(SaveConfig, AFailureOfEitherFileIsReportedWithItsName) {
    TempDir tmp;
    // A directory in the place of the file makes this one write fail while its surroundings stay
    // writable, so the other file can still be written.
    fs::create_directory(tmp / "moxlet.json");
    auto saved = save_config(default_config(), tmp / "moxlet.json", tmp / "hosts.csv");
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().text, "moxlet.json: Is a directory");
    EXPECT_EQ(read_file(tmp / "hosts.csv"), hosts_csv(default_config().hosts));

    fs::remove(tmp / "moxlet.json");
    // The first save wrote this file, and create_directory cannot put a directory where a file
    // stands.
    fs::remove(tmp / "hosts.csv");
    fs::create_directory(tmp / "hosts.csv");
    saved = save_config(default_config(), tmp / "moxlet.json", tmp / "hosts.csv");
    // Now only the copy fails, and the save still counts as failed although the configuration
    // itself was written.
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().text, "hosts.csv: Is a directory");
    EXPECT_EQ(read_file(tmp / "moxlet.json"), config_json(default_config()));
}

}  // namespace
}  // namespace hostlark
