/*
 * Checks the command line parser by comparing whole outcomes: an argument list leads to run
 * options, help, the version or a usage error, held in one variant. Small builders make the
 * expected outcome by changing one field of default RunOptions, and tables of Case pair it with
 * the arguments that must give it. The help tests go the other way: they read the option lines out
 * of the printed text and feed each name back to the parser, so the two cannot drift apart.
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
    // GoogleTest finds PrintTo by argument-dependent lookup, so it stands directly in hostlark and
    // not in the unnamed namespace below. The visitor needs an overload for each alternative of
    // the variant.
    struct Printer {
        std::ostream& os;
        void operator()(const RunOptions& o) const {
            // An empty colors optional prints as "unset", which tells automatic detection apart
            // from an explicit choice of no colours.
            os << "run {data_dir " << ::testing::PrintToString(o.data_dir) << ", config_file "
               << ::testing::PrintToString(o.config_file) << ", update_check " << o.update_check
               << ", colors "
               << (o.colors ? std::to_string(static_cast<int>(*o.colors)) : std::string("unset"))
               << "}";
        }
        void operator()(const ShowHelp&) const { os << "help"; }
        void operator()(const ShowVersion&) const { os << "version"; }
        void operator()(const UsageError& e) const { os << "error " << e.text; }
    };
    std::visit(Printer{*os}, outcome);
}

namespace {

// The list holds only what follows the program name, so an empty one is a plain run with the
// defaults.
CommandLine parse(std::vector<std::string> arguments) {
    return parse_command_line(arguments);
}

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
// An empty optional stands for "auto"; "none" is a depth of its own.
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
// Usage errors are compared with their full text, so the program name that starts each of them is
// added here.
UsageError error(std::string text) {
    return UsageError{"hostlark: " + std::move(text)};
}
// Shared by the cases with a bad --colors value, including the empty one after "=".
const UsageError COLORS_ERROR = error("--colors takes auto, 24bit, 256, 16 or none");

struct Case {
    std::vector<std::string> arguments;
    CommandLine expected;
};

// The brackets keep empty arguments and blanks visible in a failure message: --data-dir with an
// empty value shows as [--data-dir] [].
std::string joined(const std::vector<std::string>& arguments) {
    std::string out;
    for (const auto& a : arguments)
        out += "[" + a + "] ";
    return out;
}

TEST(ParseCommandLine, ReadsOptionsValuesAndTheirSpellings) {
    RunOptions everything;
    everything.data_dir = "d";
    everything.config_file = "c.json";
    everything.update_check = false;
    everything.colors = term::ColorDepth::Colors16;
    // Only the first "=" splits an argument, so --data-dir=a=b gives a=b. Paths are handed on as
    // typed, without being normalised. A later "auto" clears an earlier --colors choice instead of
    // being ignored.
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
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.arguments), c.expected) << joined(c.arguments);
}

TEST(ParseCommandLine, NamesWhatItCannotTake) {
    // The error names the option without its "=" part. Short options are read letter by letter, so
    // -xh already stops at x. An empty value counts as missing for --data-dir and --config, while
    // --colors= gets the list of modes. Values are not trimmed, so " 256" is refused.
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
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.arguments), c.expected) << joined(c.arguments);
}

TEST(ParseCommandLine, TheFirstArgumentThatSettlesTheOutcomeWins) {
    // Help, version and errors each end the parse where they are met, and nothing after them is
    // looked at. In -hx the h has settled the outcome before x could be an error, while a bad
    // colour mode comes before the --help that follows it.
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
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.arguments), c.expected) << joined(c.arguments);
}

// The help is made from the parser's own table; this reads it back as a user would and holds
// every line it shows to what the parser does with it.
TEST(HelpText, ListsExactlyWhatTheParserTakes) {
    const std::string help = help_text("/data");
    // Group 1 is the short letter if there is one, group 2 the long name and group 3 the
    // upper-case word for a value. "-h, " and the four blanks are equally wide, so long names line
    // up. The --colors MODE line gives "colors" and "MODE", with group 1 unmatched.
    const std::regex option_line(R"(^  (?:-(\w), |    )--([a-z-]+)(?: ([A-Z]+))? +\S.*$)");
    std::istringstream lines(help);
    std::vector<std::string> listed;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        // Other lines of the help are passed over. An option line whose layout changed would be
        // passed over too, and then be missing from the list compared at the end.
        if (!std::regex_match(line, m, option_line)) continue;
        const std::string name = "--" + m[2].str();
        listed.push_back(name);
        const bool takes_value = m[3].matched;
        // Each option is used wrongly on purpose: bare when it needs a value, with "=x" when it
        // takes none. Either error shows that the parser knows the option, since an unknown name
        // is reported in other words.
        if (takes_value) {
            EXPECT_EQ(parse({name}), CommandLine(error("option '" + name + "' needs a value")))
                << line;
        } else {
            EXPECT_EQ(parse({name + "=x"}),
                      CommandLine(error("option '" + name + "' takes no value")))
                << line;
        }
        if (m[1].matched) {
            EXPECT_EQ(parse({"-" + m[1].str()}), parse({name})) << line;
        }
    }
    // The order counts too, so a new option belongs here at the place where the help shows it.
    EXPECT_EQ(listed, (std::vector<std::string>{"--help", "--version", "--data-dir", "--config",
                                                "--no-update-check", "--colors"}))
        << help;
}

TEST(HelpText, SaysWhatTheProgramIsAndWhereItsDataLives) {
    const std::string help = help_text("/home/me/.config/hostlark");
    EXPECT_TRUE(help.starts_with("Usage: hostlark [OPTION]...\n")) << help;
    EXPECT_NE(help.find("\n  /home/me/.config/hostlark\n"), std::string::npos) << help;
    EXPECT_NE(help.find("--colors MODE      colour depth: auto, 24bit, 256, 16 or none\n"),
              std::string::npos)
        << help;
    EXPECT_NE(help.find("\"check_updates\": false"), std::string::npos) << help;
    std::istringstream lines(help);
    // The limit counts bytes, which equal columns only for ASCII text.
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
    EXPECT_TRUE(help.ends_with(".\n")) << help;
}

TEST(VersionText, IsTheProgramNameAndItsVersionOnOneLine) {
    // The whole text has to match, so a suffix after the third number, a second line or a missing
    // newline at the end would fail.
    EXPECT_TRUE(std::regex_match(version_text(), std::regex("hostlark [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version_text();
}

}  // namespace
}  // namespace hostlark
