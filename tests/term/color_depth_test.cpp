/*
 * Checks how the colour depth is settled: detected from the terminal's environment, read from a
 * word, or chosen among the command line, the configuration and that environment. Each test runs a
 * table of cases through one of these steps. A result holds either a value or an error with a
 * text, so the tests assert which of the two it is before reading it.
 */
#include "term/color_depth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hostlark::term {
namespace {

using Env = platform::TerminalEnvironment;

// Sets only these three variables and leaves the Windows fields and the session at their defaults.
// An empty pair of braces means the variable is not set, which is different from an empty string,
// a variable set to nothing.
Env posix(std::optional<std::string> term, std::optional<std::string> colorterm = {},
          std::optional<std::string> no_color = {}) {
    Env env;
    env.term = std::move(term);
    env.colorterm = std::move(colorterm);
    env.no_color = std::move(no_color);
    return env;
}

// NO_COLOR with any text wins even over COLORTERM=truecolor. COLORTERM and WT_SESSION come before
// TERM: plain xterm alone gives 16 colours, but true colour with either of them.
TEST(DetectColorDepth, GoesByTheEnvironmentInItsOrder) {
    struct Case {
        const char* name;
        Env env;
        ColorDepth expected;
    };
    Env windows_terminal = posix({});
    windows_terminal.windows = true;
    windows_terminal.wt_session = "0b1e3c0c-0000";
    Env windows_console = posix({});
    windows_console.windows = true;
    windows_console.windows_console = true;
    // On Windows a missing TERM is no failure: without a console or a session the answer is 16
    // colours.
    Env windows_pipe = posix({});
    windows_pipe.windows = true;
    // The windows flag is left at its default here, so the session variable has to count by
    // itself.
    Env wt_over_plain_term = posix("xterm");
    wt_over_plain_term.wt_session = "1";
    // The -direct mark counts only at the end of TERM, so xterm-direct2 falls to 16 colours.
    // Unknown names fall there too, and are not an error.
    const std::vector<Case> cases{
        {"NO_COLOR set", posix("xterm-256color", "truecolor", "1"), ColorDepth::None},
        {"NO_COLOR set to a word", posix("xterm", {}, "yes please"), ColorDepth::None},
        {"NO_COLOR empty is no NO_COLOR", posix("xterm-256color", {}, ""), ColorDepth::Colors256},
        {"COLORTERM truecolor", posix("xterm", "truecolor"), ColorDepth::TrueColor},
        {"COLORTERM 24bit", posix("screen", "24bit"), ColorDepth::TrueColor},
        {"COLORTERM in capitals", posix("xterm", "TrueColor"), ColorDepth::TrueColor},
        {"COLORTERM naming something else", posix("xterm-256color", "yes"), ColorDepth::Colors256},
        {"a -direct TERM", posix("xterm-direct"), ColorDepth::TrueColor},
        {"a -direct TERM in the middle is not one", posix("xterm-direct2"), ColorDepth::Colors16},
        {"Windows Terminal", windows_terminal, ColorDepth::TrueColor},
        {"WT_SESSION beats a plain TERM", wt_over_plain_term, ColorDepth::TrueColor},
        {"a Windows console", windows_console, ColorDepth::TrueColor},
        {"Windows with no console and no TERM", windows_pipe, ColorDepth::Colors16},
        {"xterm-256color", posix("xterm-256color"), ColorDepth::Colors256},
        {"screen-256color", posix("screen-256color"), ColorDepth::Colors256},
        {"tmux-256color", posix("tmux-256color"), ColorDepth::Colors256},
        {"rxvt-unicode-256color", posix("rxvt-unicode-256color"), ColorDepth::Colors256},
        {"linux", posix("linux"), ColorDepth::Colors16},
        {"vt100", posix("vt100"), ColorDepth::Colors16},
        {"vt220", posix("vt220"), ColorDepth::Colors16},
        {"ansi", posix("ansi"), ColorDepth::Colors16},
        {"xterm", posix("xterm"), ColorDepth::Colors16},
        {"screen", posix("screen"), ColorDepth::Colors16},
        {"tmux", posix("tmux"), ColorDepth::Colors16},
        {"a name never heard of", posix("hal9000"), ColorDepth::Colors16},
    };
    for (const auto& c : cases) {
        auto depth = detect_color_depth(c.env);
        // Stops the test before a missing depth is read below. The message is built only when the
        // assertion fails, so error() is not called on a result that holds a depth.
        ASSERT_TRUE(depth) << c.name << ": " << depth.error().text;
        EXPECT_EQ(*depth, c.expected) << c.name;
    }
}

TEST(DetectColorDepth, ATerminalThatCannotMoveTheCursorIsAFailureWhateverElseIsSet) {
    struct Case {
        const char* name;
        Env env;
        const char* text;
    };
    // A console on Windows makes up for an unset TERM, but not for one that says dumb.
    Env dumb_on_windows = posix("dumb");
    dumb_on_windows.windows = true;
    dumb_on_windows.windows_console = true;
    // An empty TERM is reported in the same words as an unset one. COLORTERM and NO_COLOR, which
    // otherwise come first, do not hide either failure.
    const std::vector<Case> cases{
        {"dumb", posix("dumb"), "hostlark needs a terminal that can move the cursor; TERM is dumb"},
        {"dumb with true colour and NO_COLOR", posix("dumb", "truecolor", "1"),
         "hostlark needs a terminal that can move the cursor; TERM is dumb"},
        {"dumb on Windows", dumb_on_windows,
         "hostlark needs a terminal that can move the cursor; TERM is dumb"},
        {"unset", posix({}), "hostlark needs a terminal that can move the cursor; TERM is not set"},
        {"empty", posix(""), "hostlark needs a terminal that can move the cursor; TERM is not set"},
        {"unset with COLORTERM", posix({}, "truecolor"),
         "hostlark needs a terminal that can move the cursor; TERM is not set"},
    };
    for (const auto& c : cases) {
        auto depth = detect_color_depth(c.env);
        ASSERT_FALSE(depth) << c.name;
        EXPECT_EQ(depth.error().text, c.text) << c.name;
        // Nothing chosen elsewhere makes such a terminal usable.
        EXPECT_FALSE(choose_color_depth(c.env, ColorDepth::None, ColorDepth::Colors16)) << c.name;
    }
}

TEST(ColorDepthNames, AutoIsNoDepthAndAnyOtherWordIsAFailure) {
    struct Case {
        const char* name;
        // Empty for "auto", which is a valid word that picks no depth; a wrong word gives an error
        // instead of an empty value.
        std::optional<ColorDepth> depth;
    };
    // Letter case is ignored.
    const std::vector<Case> known{
        {"auto", std::nullopt},           {"AUTO", std::nullopt},
        {"24bit", ColorDepth::TrueColor}, {"24BIT", ColorDepth::TrueColor},
        {"256", ColorDepth::Colors256},   {"16", ColorDepth::Colors16},
        {"none", ColorDepth::None},       {"None", ColorDepth::None},
    };
    for (const auto& c : known) {
        auto named = color_depth_from_name(c.name);
        ASSERT_TRUE(named) << c.name;
        EXPECT_EQ(*named, c.depth) << c.name;
    }
    // The whole word has to match: spaces around it are not trimmed, and extra characters after a
    // known name are refused. The error quotes the word as it was given.
    for (const char* wrong : {"", "truecolour", "8", "256 ", " none", "auto2", "16color"}) {
        auto named = color_depth_from_name(wrong);
        ASSERT_FALSE(named) << wrong;
        EXPECT_EQ(named.error().text,
                  "colors \"" + std::string(wrong) + "\" is not one of auto, 24bit, 256, 16, none");
    }
    // Each depth's name reads back as that depth.
    for (ColorDepth d :
         {ColorDepth::TrueColor, ColorDepth::Colors256, ColorDepth::Colors16, ColorDepth::None}) {
        auto named = color_depth_from_name(color_depth_name(d));
        ASSERT_TRUE(named);
        // The result holds an optional, so a depth whose name read back as "auto" would fail here.
        EXPECT_EQ(*named, std::optional<ColorDepth>(d));
    }
}

TEST(ChooseColorDepth, TheCommandLineWinsOverTheConfigurationWhichWinsOverTheEnvironment) {
    const Env env = posix("xterm-256color");
    struct Case {
        std::optional<ColorDepth> configured, from_command_line;
        ColorDepth expected;
    };
    // ColorDepth::None is a choice like the others, not a missing one: given on the command line
    // it beats a configured 16, whereas std::nullopt passes the decision on to the next source.
    // With both empty, TERM decides and gives 256.
    const Case cases[] = {
        {std::nullopt, std::nullopt, ColorDepth::Colors256},
        {ColorDepth::Colors16, std::nullopt, ColorDepth::Colors16},
        {std::nullopt, ColorDepth::TrueColor, ColorDepth::TrueColor},
        {ColorDepth::Colors16, ColorDepth::None, ColorDepth::None},
        {ColorDepth::None, ColorDepth::TrueColor, ColorDepth::TrueColor},
    };
    for (const auto& c : cases) {
        auto depth = choose_color_depth(env, c.configured, c.from_command_line);
        ASSERT_TRUE(depth);
        EXPECT_EQ(*depth, c.expected);
    }
    // NO_COLOR is the environment's word, which a configured depth overrides.
    auto over_no_color = choose_color_depth(posix("xterm", {}, "1"), ColorDepth::Colors16, {});
    ASSERT_TRUE(over_no_color);
    // With nothing configured, the same environment would give None.
    EXPECT_EQ(*over_no_color, ColorDepth::Colors16);
}

}  // namespace
}  // namespace hostlark::term
