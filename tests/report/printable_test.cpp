#include "report/printable.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace hostlark::report {
namespace {

const std::string REPLACEMENT = "\xEF\xBF\xBD";

TEST(Printable, ReplacesWhatATerminalWouldActOnAndKeepsTheRest) {
    struct Case {
        std::string text, expected;
    };
    const std::vector<Case> cases{
        {"10.0.0.1", "10.0.0.1"},
        {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"},
        // An escape sequence loses its escape, so it is only text.
        {"\x1B]0;owned\x07x", REPLACEMENT + "]0;owned" + REPLACEMENT + "x"},
        {"a\nb\rc\td", "a" + REPLACEMENT + "b" + REPLACEMENT + "c" + REPLACEMENT + "d"},
        {std::string("nul\0x", 5), "nul" + REPLACEMENT + "x"},
        {"del\x7F", "del" + REPLACEMENT},
        {"c1\xC2\x9B"
         "31m",
         "c1" + REPLACEMENT + "31m"},
        // Each invalid byte is one replacement, as the screen draws it.
        {"bad\xFF\xFE", "bad" + REPLACEMENT + REPLACEMENT},
        {"cut\xE6\x97", "cut" + REPLACEMENT + REPLACEMENT},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printable(c.text), c.expected) << ::testing::PrintToString(c.text);
}

TEST(DisplayWidth, CountsTerminalColumnsOfClusters) {
    struct Case {
        std::string text;
        std::size_t width;
    };
    const std::vector<Case> cases{
        {"", 0},
        {"host", 4},
        {"\xE6\x97\xA5\xE6\x9C\xAC", 4},                      // two wide characters
        {"e\xCC\x81", 1},                                     // e and a combining acute
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 2},              // a flag
        {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", 2},  // a ZWJ emoji sequence
        {REPLACEMENT, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(display_width(c.text), c.width) << ::testing::PrintToString(c.text);
}

}  // namespace
}  // namespace hostlark::report
