/*
 * Runs the command-line parser over tables of argument lists and compares what comes back with an
 * expected outcome, then checks the help and version texts. A table row goes through parse, which
 * calls parse_command_line, and the result is compared as a whole: options to run with, a request
 * for help or version, or a usage error. Small builders make the expected values, starting from
 * default options and changing what the row is about. On a mismatch, PrintTo spells out both
 * outcomes and joined shows the arguments. The help test works the other way round, taking options
 * from the help text and feeding them back to the parser.
 */
#include "app/command_line.h"

#include <ostream>
#include <regex>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

namespace hostlark {

// Readable failures: what the parse gave, not its bytes.
void PrintTo(const CommandLine& outcome, std::ostream* os) {
    // One visitor serves two variants: the outcome itself and the run mode held inside RunOptions.
    // std::visit must be able to call it for every alternative of both, so a new outcome or mode
    // needs an overload here. GoogleTest finds PrintTo by argument-dependent lookup, which would
    // not look into the unnamed namespace below.
    struct Printer {
        std::ostream& os;
        void operator()(const RunOptions& o) const {
            // PrintToString puts strings in quotes, so spaces and empty values can be seen. The
            // update flag prints as 1 or 0, and the colour depth as its enumerator's number, or
            // "unset" when none was chosen.
            os << "run {data_dir " << ::testing::PrintToString(o.data_dir) << ", config_file "
               << ::testing::PrintToString(o.config_file) << ", update_check " << o.update_check
               << ", colors "
               << (o.colors ? std::to_string(static_cast<int>(*o.colors)) : std::string("unset"))
               << ", ";
            // The mode is printed by this same visitor, which nests it in the braces of the run:
            // "run {..., headless}".
            std::visit(*this, o.mode);
            os << "}";
        }
        void operator()(const ScreenMode&) const { os << "screen"; }
        void operator()(const HeadlessMode&) const { os << "headless"; }
        // The group goes through PrintToString because it is optional: a missing group and an
        // empty one then look different.
        void operator()(const ReportMode& m) const {
            os << "report {count " << m.count << ", format " << static_cast<int>(m.format)
               << ", group " << ::testing::PrintToString(m.group) << "}";
        }
        // The span is held in seconds and printed so, whatever unit was typed: 90m shows as 5400s.
        void operator()(const SummaryMode& m) const {
            os << "summary {since "
               << (m.since ? std::to_string(m.since->count()) + "s" : std::string("unset"))
               << ", format " << static_cast<int>(m.format) << ", group "
               << ::testing::PrintToString(m.group) << "}";
        }
        // Limits appear in the order they are typed, milliseconds and then loss, so a failure can
        // be compared with the row's own "-w 100,10".
        void operator()(const CheckMode& m) const {
            os << "check {host " << m.host << ", count " << m.count << ", -w " << m.warning.rtt_ms
               << "," << m.warning.loss_pct << ", -c " << m.critical.rtt_ms << ","
               << m.critical.loss_pct << "}";
        }
        void operator()(const ShowHelp&) const { os << "help"; }
        void operator()(const ShowVersion&) const { os << "version"; }
        // The flag is printed as well as the text, since two errors with the same words still
        // differ when only one of them is the plugin's.
        void operator()(const UsageError& e) const {
            os << (e.plugin ? "plugin error " : "error ") << e.text;
        }
    };
    std::visit(Printer{*os}, outcome);
}

namespace {

// The first element is already an argument, not the program's name. Taking the vector by value
// lets a test pass a braced list and keeps the strings alive during the call.
CommandLine parse(std::vector<std::string> arguments) {
    return parse_command_line(arguments);
}

// Starts from default options and sets one field, so the row also expects the other options to
// keep their defaults. The with_ and without_ builders below work the same way.
RunOptions with_data_dir(std::string dir) {
    RunOptions o;
    o.data_dir = std::move(dir);
    return o;
}
RunOptions with_config(std::string file) {
    RunOptions o;
    o.config_file = std::move(file);
    return o;
}
// Passing nullopt gives the default options again, which is what "--colors auto" must come to,
// even after an earlier "--colors none".
RunOptions with_colors(std::optional<term::ColorDepth> colors) {
    RunOptions o;
    o.colors = colors;
    return o;
}
RunOptions without_update_check() {
    RunOptions o;
    o.update_check = false;
    return o;
}
// Adds the program-name prefix that the messages share and leaves the plugin flag at its default,
// so the rows hold only the part that varies.
UsageError error(std::string text) {
    return UsageError{"hostlark: " + std::move(text)};
}
// What a command line that asks for --check gets: the same text, told as the plugin's UNKNOWN.
UsageError plugin_error(std::string text) {
    return UsageError{"hostlark: " + std::move(text), true};
}
// For rows that change nothing but the mode; a test that needs another option as well sets it on
// the returned value.
RunOptions with_mode(RunMode mode) {
    RunOptions o;
    o.mode = std::move(mode);
    return o;
}
ReportMode report_of(std::uint32_t count, ReportFormat format,
                     std::optional<std::string> group = std::nullopt) {
    return ReportMode{count, format, std::move(group)};
}
// Limits left out are the parser's defaults, 200,20 for the warning and 500,60 for the critical
// one, as the messages about crossed limits further down show. A row that gives one limit
// therefore also checks that the other stays put.
CheckMode check_of(std::string host, std::uint32_t count = 1,
                   report::Thresholds warning = report::DEFAULT_WARNING,
                   report::Thresholds critical = report::DEFAULT_CRITICAL) {
    return CheckMode{std::move(host), count, warning, critical};
}
const UsageError COLORS_ERROR = error("--colors takes auto, 24bit, 256, 16 or none");

// One table row: the arguments as typed and the whole outcome they must give. The expected value
// may be any alternative of CommandLine, so successes and errors can share a table.
struct Case {
    std::vector<std::string> arguments;
    CommandLine expected;
};

// Brackets mark where an argument begins and ends: "--data-dir" followed by "some dir" gives
// "[--data-dir] [some dir] ", unlike the same words split in three, and an empty argument still
// shows as "[]".
std::string joined(const std::vector<std::string>& arguments) {
    std::string out;
    for (const auto& a : arguments)
        out += "[" + a + "] ";
    return out;
}

TEST(ParseCommandLine, ReadsOptionsValuesAndTheirSpellings) {
    // The outcome for the row that gives four options at once, in another order than the one used
    // here, to show that they do not disturb one another.
    RunOptions everything;
    everything.data_dir = "d";
    everything.config_file = "c.json";
    everything.update_check = false;
    everything.colors = term::ColorDepth::Colors16;
    // The row with escaped bytes expects the same characters typed directly, so it passes only
    // when string literals are compiled as UTF-8.
    const Case cases[] = {
        {{}, RunOptions{}},
        {{"--help"}, ShowHelp{}},
        {{"-h"}, ShowHelp{}},
        {{"--version"}, ShowVersion{}},
        {{"-V"}, ShowVersion{}},
        // A value as the next argument or after "=", taken whole.
        {{"--data-dir", "some dir"}, with_data_dir("some dir")},
        {{"--data-dir=some dir"}, with_data_dir("some dir")},
        {{"--data-dir=a=b"}, with_data_dir("a=b")},
        {{"--data-dir", "relative/../dir/"}, with_data_dir("relative/../dir/")},
        {{"--data-dir", "/tmp/\xC3\xA9t\xC3\xA9 \xE6\x97\xA5"}, with_data_dir("/tmp/été 日")},
        // The next argument is the value even when it looks like an option, as with getopt.
        {{"--data-dir", "--no-update-check"}, with_data_dir("--no-update-check")},
        {{"--config", "-"}, with_config("-")},
        {{"--config=c.json"}, with_config("c.json")},
        // Given again, the later one counts.
        {{"--config", "a.json", "--config=b.json"}, with_config("b.json")},
        {{"--no-update-check"}, without_update_check()},
        {{"--colors", "auto"}, with_colors(std::nullopt)},
        {{"--colors", "24bit"}, with_colors(term::ColorDepth::TrueColor)},
        {{"--colors=256"}, with_colors(term::ColorDepth::Colors256)},
        {{"--colors", "16"}, with_colors(term::ColorDepth::Colors16)},
        {{"--colors", "none"}, with_colors(term::ColorDepth::None)},
        // Read as the configuration's "colors" is, in any letter case.
        {{"--colors", "NONE"}, with_colors(term::ColorDepth::None)},
        {{"--colors", "none", "--colors", "auto"}, with_colors(std::nullopt)},
        {{"--colors=16", "--no-update-check", "--config", "c.json", "--data-dir=d"}, everything},
        // "--" ends the options; nothing may follow it, as the program takes no operands.
        {{"--"}, RunOptions{}},
        {{"--no-update-check", "--"}, without_update_check()},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all the rows that fail;
    // the joined arguments tell which they are.
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.arguments), c.expected) << joined(c.arguments);
}

// Errors must match to the letter, so rewording a message in the parser means changing these rows
// too.
TEST(ParseCommandLine, NamesWhatItCannotTake) {
    // An empty value is not treated alike everywhere. "--data-dir=" counts as having no value,
    // while "--colors=" hands the empty text to the option's own check and gets the list of
    // accepted depths. In a group of short options the first unknown letter ends the reading, so
    // "-xh" names only "-x" and the help is not reached.
    const Case cases[] = {
        {{"--bogus"}, error("unknown option '--bogus'")},
        {{"--bogus=1"}, error("unknown option '--bogus'")},
        // Exact names only: no abbreviations, no other case.
        {{"--hel"}, error("unknown option '--hel'")},
        {{"--Help"}, error("unknown option '--Help'")},
        {{"--data-dirx", "d"}, error("unknown option '--data-dirx'")},
        {{"---help"}, error("unknown option '---help'")},
        {{"-x"}, error("unknown option '-x'")},
        {{"-xh"}, error("unknown option '-x'")},
        // Only long options take a value.
        {{"-d", "dir"}, error("unknown option '-d'")},
        // A character of more than one byte is named whole, in its argument.
        {{"-\xC3\xA9"}, error("unknown option '-\xC3\xA9'")},
        {{"stray"}, error("unexpected argument 'stray'")},
        {{"-"}, error("unexpected argument '-'")},
        {{""}, error("unexpected argument ''")},
        {{"--no-update-check", "stray"}, error("unexpected argument 'stray'")},
        {{"--", "--help"}, error("unexpected argument '--help'")},
        {{"--data-dir"}, error("option '--data-dir' needs a value")},
        {{"--data-dir="}, error("option '--data-dir' needs a value")},
        {{"--data-dir", ""}, error("option '--data-dir' needs a value")},
        {{"--config"}, error("option '--config' needs a value")},
        {{"--config="}, error("option '--config' needs a value")},
        {{"--colors"}, error("option '--colors' needs a value")},
        {{"--help=yes"}, error("option '--help' takes no value")},
        {{"--version="}, error("option '--version' takes no value")},
        {{"--no-update-check=false"}, error("option '--no-update-check' takes no value")},
        {{"--colors", "purple"}, COLORS_ERROR},
        {{"--colors="}, COLORS_ERROR},
        {{"--colors", "24"}, COLORS_ERROR},
        {{"--colors", " 256"}, COLORS_ERROR},
        {{"--colors", "truecolor"}, COLORS_ERROR},
        {{"--headless=1"}, error("option '--headless' takes no value")},
        {{"--headless", "--report"}, error("--headless and --report cannot be combined")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.arguments), c.expected) << joined(c.arguments);
}

// Arguments are judged from left to right, and reading stops at help, version or the first error;
// what comes after no longer matters.
TEST(ParseCommandLine, TheFirstArgumentThatSettlesTheOutcomeWins) {
    // Two kinds of error come at different times. A bad value is refused as it is read, so
    // "--count 0 --version" is an error. Whether an option suits the mode is decided only after
    // the last argument, so "--format json --version" still gives the version, though "--format
    // json" alone is refused. In "-hw" the help settles the outcome before the missing value of
    // "-w" is noticed.
    const Case cases[] = {
        {{"--help", "--bogus"}, ShowHelp{}},
        {{"--bogus", "--help"}, error("unknown option '--bogus'")},
        {{"--version", "--help"}, ShowVersion{}},
        {{"-Vh"}, ShowVersion{}},
        {{"-hx"}, ShowHelp{}},
        {{"--colors", "purple", "--help"}, COLORS_ERROR},
        {{"--data-dir", "d", "--version"}, ShowVersion{}},
        {{"--help", "--data-dir"}, ShowHelp{}},
        // The value of an option is not read as one: here the help is a directory's name.
        {{"--data-dir", "--help"}, with_data_dir("--help")},
        // The modes' options too: help and version come before any of them is judged.
        {{"--check", "h", "--help"}, ShowHelp{}},
        {{"--help", "--check"}, ShowHelp{}},
        {{"--report", "--count", "0", "--version"},
         error("--count takes a whole number from 1 to 100")},
        {{"--count", "0", "--version"}, error("--count takes a whole number from 1 to 100")},
        {{"--format", "json", "--version"}, ShowVersion{}},
        {{"-hw"}, ShowHelp{}},
        {{"-Vc", "1,2"}, ShowVersion{}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.arguments), c.expected) << joined(c.arguments);
}

TEST(ParseCommandLine, ReadsTheReportAndTheCheckWithTheirOptionsInAnyOrder) {
    // Three rows combine a mode with an ordinary option. The builders set only one field, so these
    // outcomes are put together by hand.
    RunOptions report_in_dir = with_mode(report_of(1, ReportFormat::Csv));
    report_in_dir.data_dir = "d";
    RunOptions headless_in_dir = with_mode(HeadlessMode{});
    headless_in_dir.data_dir = "d";
    RunOptions check_without_colour = with_mode(check_of("h"));
    check_without_colour.colors = term::ColorDepth::None;
    // Naming the same mode twice is no conflict: "--report --report" is a plain report, and of two
    // "--check" hosts the later one is used. A braced pair such as {300.5, 50} is milliseconds,
    // then percent of loss; the milliseconds may have a fraction.
    const Case cases[] = {
        {{"--report"}, with_mode(ReportMode{})},
        {{"--report", "--report"}, with_mode(ReportMode{})},
        {{"--report", "--count", "5", "--format", "json", "--group", "lab"},
         with_mode(report_of(5, ReportFormat::Json, "lab"))},
        {{"--count=100", "--format=text", "--report"},
         with_mode(report_of(100, ReportFormat::Text))},
        {{"--count", "1", "--report"}, with_mode(report_of(1, ReportFormat::Text))},
        {{"--format=csv", "--report", "--data-dir", "d"}, report_in_dir},
        // A group is matched as given, the name of the effective group of hosts without one too.
        {{"--report", "--group", "default"},
         with_mode(report_of(1, ReportFormat::Text, "default"))},
        {{"--check", "h"}, with_mode(check_of("h"))},
        {{"--check=h", "--colors", "none"}, check_without_colour},
        {{"--check", "b", "--check", "a"}, with_mode(check_of("a"))},
        {{"--check", "h", "--count", "3"}, with_mode(check_of("h", 3))},
        {{"-w", "100,10", "--check", "h", "-c", "300,50"},
         with_mode(check_of("h", 1, {100, 10}, {300, 50}))},
        // A short option's value may follow it in the same argument; a '%' may end the loss.
        {{"--check", "h", "-w100,10%", "-c300.5,50"},
         with_mode(check_of("h", 1, {100, 10}, {300.5, 50}))},
        {{"--check", "h", "--warning=0,0", "--critical", "0,0"},
         with_mode(check_of("h", 1, {0, 0}, {0, 0}))},
        // Only the limit given changes; equal limits are allowed.
        {{"--check", "h", "-c", "200,20"}, with_mode(check_of("h", 1, {200, 20}, {200, 20}))},
        {{"--check", "h", "-w", "500,60"}, with_mode(check_of("h", 1, {500, 60}))},
        // The value is taken whole, even when it looks like an option; the probe refuses such
        // a name later, as the plugin's UNKNOWN.
        {{"--check", "-x"}, with_mode(check_of("-x"))},
        {{"--check", "--report"}, with_mode(check_of("--report"))},
        // Here "--check" is a directory's name, not the mode.
        {{"--data-dir", "--check"}, with_data_dir("--check")},
        {{"--headless"}, with_mode(HeadlessMode{})},
        {{"--data-dir", "d", "--headless"}, headless_in_dir},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.arguments), c.expected) << joined(c.arguments);
}

// Takes seconds, to which longer chrono units convert by themselves without loss: 90min becomes
// 5400 s and 14 days 1209600 s.
SummaryMode summary_of(std::optional<std::chrono::seconds> since, ReportFormat format,
                       std::optional<std::string> group = std::nullopt) {
    return SummaryMode{since, format, std::move(group)};
}

TEST(ParseCommandLine, ReadsTheSummaryWithItsOptions) {
    using namespace std::chrono_literals;
    // Both ends of the range are tried from just outside: "0d" falls below one minute and "3661d"
    // is one day over the top.
    const std::string SINCE_ERROR =
        "--since takes a whole number and a unit (m, h, d, w or y), as in 90m, 8h, 7d or 1y, "
        "from 1m to 3660d";
    // Units have fixed lengths: a week is 7 days and a year 365, with no regard to the calendar.
    // When modes clash, the message names them in a fixed order, not the order typed: "--summary
    // --report" is told as "--report and --summary". With all three modes given, report and
    // summary are the pair named, yet "--check" still makes the error the plugin's.
    const Case cases[] = {
        {{"--summary"}, with_mode(SummaryMode{})},
        {{"--summary", "--since", "90m", "--format", "csv", "--group", "lab"},
         with_mode(summary_of(90min, ReportFormat::Csv, "lab"))},
        {{"--since=2w", "--format=json", "--summary"},
         with_mode(summary_of(std::chrono::days(14), ReportFormat::Json))},
        {{"--summary", "--since", "8h", "--since", "1y"},
         with_mode(summary_of(std::chrono::days(365), ReportFormat::Text))},
        {{"--summary", "--since", "5x"}, error(SINCE_ERROR)},
        {{"--summary", "--since", "0d"}, error(SINCE_ERROR)},
        {{"--summary", "--since", "3661d"}, error(SINCE_ERROR)},
        {{"--summary", "--since"}, error("option '--since' needs a value")},
        {{"--summary", "--since="}, error(SINCE_ERROR)},
        {{"--since", "7d"}, error("option '--since' needs --summary")},
        {{"--report", "--since", "7d"}, error("option '--since' needs --summary")},
        {{"--summary", "--count", "2"}, error("option '--count' needs --report or --check")},
        {{"--summary", "-w", "1,2"}, error("option '--warning' needs --check")},
        {{"--summary=yes"}, error("option '--summary' takes no value")},
        {{"--summary", "--report"}, error("--report and --summary cannot be combined")},
        {{"--check", "h", "--summary"}, plugin_error("--summary and --check cannot be combined")},
        {{"--report", "--summary", "--check", "h"},
         plugin_error("--report and --summary cannot be combined")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.arguments), c.expected) << joined(c.arguments);
}

// The wording of an error does not depend on who reports it; only the plugin flag does, and
// "--check" sets it even when it stands after the argument that failed.
TEST(ParseCommandLine, TellsEveryErrorOfACommandLineWithCheckAsThePluginsOwn) {
    // Begins with a space because the rows put the option's name in front of it.
    const std::string LIMITS =
        " takes LAT,LOSS: milliseconds and a percentage of at most 100, "
        "as in 200,20";
    // A missing value is told with the spelling typed, '-w' or '--warning', but a bad value or a
    // wrong mode is told with the long name, even after "-w". The two limits are compared part by
    // part, and one part too high is enough: 600,20 against 500,60 fails on the milliseconds
    // alone, 100,70 on the loss alone. A limit not given takes part with its default, which is why
    // "-c 150.5,10" clashes with a warning of 200,20.
    const Case cases[] = {
        // Without --check, an error is the program's, whatever mode it asks for.
        {{"--report", "--bogus"}, error("unknown option '--bogus'")},
        {{"--report", "--count", "0"}, error("--count takes a whole number from 1 to 100")},
        {{"--report", "--count", "101"}, error("--count takes a whole number from 1 to 100")},
        {{"--report", "--count", "-1"}, error("--count takes a whole number from 1 to 100")},
        {{"--report", "--count=2.5"}, error("--count takes a whole number from 1 to 100")},
        {{"--report", "--count="}, error("--count takes a whole number from 1 to 100")},
        {{"--report", "--count"}, error("option '--count' needs a value")},
        {{"--report", "--format", "xml"}, error("--format takes text, json or csv")},
        {{"--report", "--format", "JSON"}, error("--format takes text, json or csv")},
        {{"--report", "--group", ""}, error("option '--group' needs a value")},
        {{"--report=yes"}, error("option '--report' takes no value")},
        {{"--report", "stray"}, error("unexpected argument 'stray'")},
        {{"--count", "2"}, error("option '--count' needs --report or --check")},
        {{"--format", "json"}, error("option '--format' needs --report or --summary")},
        {{"--group", "lab"}, error("option '--group' needs --report or --summary")},
        {{"-w", "1,2"}, error("option '--warning' needs --check")},
        {{"--report", "--critical", "1,2"}, error("option '--critical' needs --check")},
        {{"-w"}, error("option '-w' needs a value")},
        // With --check anywhere, even after the error, it is the plugin's.
        {{"--check"}, plugin_error("option '--check' needs a value")},
        {{"--check="}, plugin_error("option '--check' needs a value")},
        {{"--bogus", "--check", "h"}, plugin_error("unknown option '--bogus'")},
        {{"--check", "h", "stray"}, plugin_error("unexpected argument 'stray'")},
        {{"--check", "h", "--report"}, plugin_error("--report and --check cannot be combined")},
        {{"--report", "--check", "h"}, plugin_error("--report and --check cannot be combined")},
        {{"--check", "h", "--format", "json"},
         plugin_error("option '--format' needs --report or --summary")},
        {{"--check", "h", "--group", "g"},
         plugin_error("option '--group' needs --report or --summary")},
        {{"--check", "h", "--count", "0"},
         plugin_error("--count takes a whole number from 1 to 100")},
        {{"--check", "h", "-w"}, plugin_error("option '-w' needs a value")},
        {{"--check", "h", "-c"}, plugin_error("option '-c' needs a value")},
        {{"--check", "h", "--warning"}, plugin_error("option '--warning' needs a value")},
        {{"--check", "h", "-w", "200"}, plugin_error("--warning" + LIMITS)},
        {{"--check", "h", "-c", "x,20"}, plugin_error("--critical" + LIMITS)},
        {{"--check", "h", "-w", "200,101"}, plugin_error("--warning" + LIMITS)},
        // A warning above the critical limit could never be told: nothing would be WARNING.
        {{"--check", "h", "-w", "600,20"},
         plugin_error("the warning limits 600,20 are above the critical ones 500,60")},
        {{"--check", "h", "-w", "100,70"},
         plugin_error("the warning limits 100,70 are above the critical ones 500,60")},
        {{"--check", "h", "-c", "150.5,10"},
         plugin_error("the warning limits 200,20 are above the critical ones 150.5,10")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.arguments), c.expected) << joined(c.arguments);
}

// The help is made from the parser's own table; this reads it back as a user would and holds
// every line it shows to what the parser does with it.
TEST(HelpText, ListsExactlyWhatTheParserTakes) {
    const std::string help = help_text("/data");
    // Group 1 is the short letter if there is one, group 2 the long name without its dashes, and
    // group 3 the value's placeholder in capitals: "--colors MODE" gives "colors" and "MODE". A
    // description that starts with a word all in capitals needs two spaces before it, or that word
    // would be read as a placeholder.
    const std::regex option_line(R"(^  (?:-(\w), |    )--([a-z-]+)(?: ([A-Z,]+))? +\S.*$)");
    std::istringstream lines(help);
    std::vector<std::string> listed;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        // Usage, prose and other lines that are not laid out as an option are passed over here. A
        // badly laid out option line is passed over too, and is caught by the comparison of names
        // at the end.
        if (!std::regex_match(line, m, option_line)) continue;
        const std::string name = "--" + m[2].str();
        listed.push_back(name);
        const bool takes_value = m[3].matched;
        // Gives plain text for outcomes that are not errors, so an option that is wrongly accepted
        // fails the comparison instead of throwing. It leaves out the plugin flag, which differs
        // for "--check" without a value.
        const auto error_text = [](const CommandLine& outcome) {
            const auto* e = std::get_if<UsageError>(&outcome);
            return e ? e->text : std::string("no error");
        };
        // The placeholder in the help decides what the parser must say: with one, the bare name
        // must be refused for lack of a value; without one, a value attached with "=" must be
        // refused.
        if (takes_value) {
            EXPECT_EQ(error_text(parse({name})), "hostlark: option '" + name + "' needs a value")
                << line;
        } else {
            EXPECT_EQ(error_text(parse({name + "=x"})),
                      "hostlark: option '" + name + "' takes no value")
                << line;
        }
        if (m[1].matched) {
            const std::string short_name = "-" + m[1].str();
            // The "x" need not be a good value. A refusal names the long option whichever spelling
            // was typed, so both calls must still give equal outcomes.
            if (takes_value)
                EXPECT_EQ(parse({short_name, "x"}), parse({name, "x"})) << line;
            else
                EXPECT_EQ(parse({short_name}), parse({name})) << line;
        }
    }
    // The order counts as well as the names, so an option added to the help, or moved in it, must
    // be added or moved here. The extra parentheses keep the macro from splitting the list at its
    // commas.
    EXPECT_EQ(listed, (std::vector<std::string>{"--help", "--version", "--data-dir", "--config",
                                                "--no-update-check", "--colors", "--headless",
                                                "--report", "--count", "--format", "--group",
                                                "--summary", "--since", "--check", "--warning",
                                                "--critical"}))
        << help;
}

TEST(HelpText, SaysWhatTheProgramIsAndWhereItsDataLives) {
    const std::string help = help_text("/home/me/.config/hostlark");
    EXPECT_TRUE(help.starts_with("Usage: hostlark [OPTION]...\n")) << help;
    // The line breaks on both sides require the directory passed in to stand alone on its line,
    // indented by two spaces.
    EXPECT_NE(help.find("\n  /home/me/.config/hostlark\n"), std::string::npos) << help;
    // The run of spaces is part of the check: it fixes the column where descriptions start, so a
    // longer option name that shifts the column fails here.
    EXPECT_NE(help.find("--colors MODE        colour depth: auto, 24bit, 256, 16 or none\n"),
              std::string::npos)
        << help;
    EXPECT_NE(help.find("\"check_updates\": false"), std::string::npos) << help;
    std::istringstream lines(help);
    // size() counts bytes, not columns, so a character outside ASCII would use up more than one of
    // the 80. The line break is not counted, as getline removes it.
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
    EXPECT_TRUE(help.ends_with(".\n")) << help;
}

TEST(VersionText, IsTheProgramNameAndItsVersionOnOneLine) {
    // regex_match must cover the whole text, so anything before the name, a suffix after the third
    // number, or a missing or second line break fails.
    EXPECT_TRUE(std::regex_match(version_text(), std::regex("hostlark [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version_text();
}

}  // namespace
}  // namespace hostlark
