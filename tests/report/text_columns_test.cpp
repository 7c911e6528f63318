/*
 * Checks how aligned_columns sets rows under a header: each column is as wide as its widest cell,
 * header included, with two spaces between columns. The last argument is the index of the first
 * column aligned to the right, so 0 turns all of them, and 3, past the last of three, turns none.
 */
#include "report/text_columns.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace hostlark::report {
namespace {

using testing::printed_lines;

constexpr std::array<std::string_view, 3> HEADER = {"NAME", "GROUP", "N"};

TEST(AlignedColumns, MeasuresCellsInTerminalColumnsAndAlignsFiguresRight) {
    const std::vector<std::array<std::string, 3>> rows{
        {"\xE6\x97\xA5\xE6\x9C\xAC", "lab", "1"},  // two wide ones: four columns
        {"ab", "a longer one", "100"},
    };
    // The columns come out 4, 12 and 3 wide. The first name is six bytes but fills its four
    // columns, so only the gap follows it.
    const std::string text = aligned_columns(HEADER, rows, 2);
    const std::vector<std::string> expected{
        "NAME  GROUP           N",
        "\xE6\x97\xA5\xE6\x9C\xAC  lab             1",
        "ab    a longer one  100",
    };
    EXPECT_EQ(printed_lines(text), expected) << text;
}

TEST(AlignedColumns, PadsEvenTheLastColumnThatReadsFromTheLeft) {
    const std::vector<std::array<std::string, 3>> rows{{"a", "b", "c"}};
    const std::string text = aligned_columns(HEADER, rows, 3);
    EXPECT_EQ(printed_lines(text), (std::vector<std::string>{"NAME  GROUP  N", "a     b      c"}))
        << text;
}

TEST(AlignedColumns, RightAlignsEveryColumnFromTheFirst) {
    const std::vector<std::array<std::string, 3>> rows{{"a", "b", "ccc"}};
    const std::string text = aligned_columns(HEADER, rows, 0);
    EXPECT_EQ(printed_lines(text),
              (std::vector<std::string>{"NAME  GROUP    N", "   a      b  ccc"}))
        << text;
}

TEST(AlignedColumns, WithoutRowsIsTheHeaderAlone) {
    EXPECT_EQ(aligned_columns(HEADER, {}, 1), "NAME  GROUP  N\n");
    EXPECT_EQ(aligned_lines({}, 1), "");
}

}  // namespace
}  // namespace hostlark::report
