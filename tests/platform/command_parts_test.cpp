/*
 * Feeds plain strings and vectors to the helpers around running a command: the one that cuts the
 * first line out of its output, and those that vet or merge what it is given. Limits count bytes,
 * and merged lists are compared with their order. Where the inputs sit in a named table,
 * SCOPED_TRACE puts the row's name into a failure.
 */
#include "platform/command_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hostlark::platform {
namespace {

TEST(CommandFirstLine, OneLineWithoutItsEndCutOnACharacterBoundary) {
    const std::string e_acute = "\xC3\xA9";
    std::string accents;
    for (int i = 0; i < 200; ++i)
        accents += e_acute;  // 400 bytes
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t limit;
        std::string line;
    };
    // A cut must not split a UTF-8 sequence. The last row holds 5 bytes: a limit of 4 would keep
    // two of the sequence's three bytes, so the result falls back to the 2 bytes of "ab".
    const std::vector<Case> cases{
        {"nothing", "", 300, ""},
        {"no line end", "failed", 300, "failed"},
        {"LF", "first\nsecond\n", 300, "first"},
        {"CRLF", "first\r\nsecond", 300, "first"},
        {"lone CR", "progress\rdone\n", 300, "progress"},
        {"blank first line", "\nsecond", 300, ""},
        {"exactly the limit", "abcde\n", 5, "abcde"},
        {"ASCII cut", "abcdefgh", 5, "abcde"},
        // 300 falls between two bytes of one é: the cut goes back to its start.
        {"cut inside a sequence", "x" + accents, 300, "x" + accents.substr(0, 298)},
        {"cut between sequences", accents, 300, accents.substr(0, 300)},
        {"three-byte sequence", "ab\xE2\x82\xAC", 4, "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(first_line(c.bytes, c.limit), c.line);
    }
}

TEST(CommandEnvironment, PairsReplaceEntriesOfTheSameName) {
    // "A=1=2" is the variable A with the value "1=2", as a value may hold '='. The entry that
    // begins with '=' is how Windows keeps a drive's current directory; it stays first in every
    // expected list.
    const std::vector<std::string> inherited{"=C:=C:\\work", "PATH=/bin", "Home=/h", "A=1=2"};
    struct Case {
        const char* name;
        EnvironmentPairs pairs;
        bool ignore_case;
        std::vector<std::string> merged;
    };
    // A replaced entry leaves its place and the new one goes to the end. With X=1, x=2, X=3 and
    // case counting, the first X is dropped, which leaves x=2 and then X=3; ignoring case, x=2
    // replaces X=1 and brings its own spelling.
    const std::vector<Case> cases{
        {"none", {}, false, inherited},
        {"added",
         {{"NEW", "v"}},
         false,
         {"=C:=C:\\work", "PATH=/bin", "Home=/h", "A=1=2", "NEW=v"}},
        {"replaced", {{"PATH", "/x"}}, false, {"=C:=C:\\work", "Home=/h", "A=1=2", "PATH=/x"}},
        {"a value with '='",
         {{"A", "b=c"}},
         false,
         {"=C:=C:\\work", "PATH=/bin", "Home=/h", "A=b=c"}},
        {"case counts on POSIX",
         {{"HOME", "/p"}},
         false,
         {"=C:=C:\\work", "PATH=/bin", "Home=/h", "A=1=2", "HOME=/p"}},
        {"case ignored on Windows",
         {{"HOME", "/p"}, {"path", "C:\\x"}},
         true,
         {"=C:=C:\\work", "A=1=2", "HOME=/p", "path=C:\\x"}},
        {"the later of two pairs",
         {{"X", "1"}, {"x", "2"}, {"X", "3"}},
         false,
         {"=C:=C:\\work", "PATH=/bin", "Home=/h", "A=1=2", "x=2", "X=3"}},
        {"the later of two pairs, ignoring case",
         {{"X", "1"}, {"x", "2"}},
         true,
         {"=C:=C:\\work", "PATH=/bin", "Home=/h", "A=1=2", "x=2"}},
        {"shell syntax stays text",
         {{"V", "$(touch x); `y`"}},
         false,
         {"=C:=C:\\work", "PATH=/bin", "Home=/h", "A=1=2", "V=$(touch x); `y`"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto merged = merged_environment(inherited, c.pairs, c.ignore_case);
        ASSERT_TRUE(merged.has_value()) << merged.error().text;
        EXPECT_EQ(*merged, c.merged);
    }
}

TEST(CommandEnvironment, RefusesWhatCannotBePassedOnUnchanged) {
    // In a NAME=value string, a name that is empty or holds '=' would be read back as something
    // else, and a NUL would end the string early. The explicit length 3 keeps the NUL in the test
    // data. The last row puts a good pair first: one bad pair refuses the whole list.
    const std::vector<EnvironmentPairs> refused{
        {{"", "v"}},
        {{"A=B", "v"}},
        {{"=C:", "v"}},
        {{std::string("A\0B", 3), "v"}},
        {{"OK", "v"}, {"V", std::string("a\0b", 3)}},
    };
    for (const auto& pairs : refused) {
        auto merged = merged_environment({"PATH=/bin"}, pairs, false);
        ASSERT_FALSE(merged.has_value()) << pairs.back().first;
        EXPECT_NE(merged.error().text.find("environment variable"), std::string::npos);
    }
}

// Only the program's name has to be non-empty. Later arguments may be empty, hold blanks or look
// like shell syntax.
TEST(CommandArguments, AnEmptyCommandOrANulIsRefused) {
    EXPECT_FALSE(check_arguments({}));
    EXPECT_FALSE(check_arguments({""}));
    EXPECT_FALSE(check_arguments({"prog", std::string("a\0b", 3)}));
    EXPECT_TRUE(check_arguments({"prog", "", "a b", "$(x)"}));
}

}  // namespace
}  // namespace hostlark::platform
