/*
 * Feeds small byte strings to the text helpers and compares what comes back: trimming and
 * splitting at Unicode white space, unsigned numbers, UTF-8 checks and repair, and CSV. The first
 * three tests walk tables of cases and print the input that failed. The CSV tests pin the writer
 * and the reader separately, then join them in a round trip.
 */
#include <gtest/gtest.h>

#include "text/csv.h"
#include "text/number.h"
#include "text/utf8.h"

namespace hostlark {
namespace {

TEST(Trim, UnicodeWhiteSpaceOnBothEnds) {
    struct Case {
        std::string in, out;
    };
    for (const auto& c : std::vector<Case>{
             {"  10.0.0.1 ", "10.0.0.1"},
             {"\t\r\n x \v\f", "x"},
             {"\xC2\xA0nbsp\xE3\x80\x80", "nbsp"},  // U+00A0, U+3000
             {"\xE2\x80\xAF"
              "a b\xE2\x80\xA8",
              "a b"},  // U+202F, U+2028
             {"\xE2\x80\x8B"
              "zw",
              "\xE2\x80\x8B"
              "zw"},  // U+200B is not White_Space
             {"   ", ""},
             {"", ""},
             {"\xFF x \xFF", "\xFF x \xFF"},
         }) {
        EXPECT_EQ(trim(c.in), c.out) << c.in;
    }
}

TEST(SplitWhiteSpace, PiecesBetweenRunsOfUnicodeWhiteSpace) {
    struct Case {
        std::string in;
        std::vector<std::string_view> out;
    };
    for (const auto& c : std::vector<Case>{
             {"abc  file.zip", {"abc", "file.zip"}},
             {"\t lead and trail \r", {"lead", "and", "trail"}},
             {"a\xC2\xA0"
              "b\xE3\x80\x80\xE2\x80\x83"
              "c",
              {"a", "b", "c"}},                       // U+00A0, then U+3000 and U+2003 in one run
             {"x\xE2\x80\x8By", {"x\xE2\x80\x8By"}},  // U+200B does not split
             {"\xFF \xFE", {"\xFF", "\xFE"}},         // invalid bytes are kept in their piece
             {" \n\v\f ", {}},
             {"", {}},
         }) {
        EXPECT_EQ(split_white_space(c.in), c.out) << c.in;
    }
}

TEST(ParseU64, PlusDigitsNoOverflow) {
    struct Case {
        std::string in;
        std::optional<std::uint64_t> out;
    };
    // The largest 64-bit value must parse and the next one up must give nothing rather than wrap
    // to 0. One plus sign is accepted, but only with digits after it.
    for (const auto& c : std::vector<Case>{
             {"7", 7},
             {"+7", 7},
             {"007", 7},
             {"18446744073709551615", UINT64_MAX},
             {"18446744073709551616", std::nullopt},
             {"-3", std::nullopt},
             {"1.5", std::nullopt},
             {"+", std::nullopt},
             {"", std::nullopt},
             {"++1", std::nullopt},
             {" 3", std::nullopt},
             {"abc", std::nullopt},
         }) {
        EXPECT_EQ(parse_u64(c.in), c.out) << c.in;
    }
}

TEST(Utf8, ValidationAndReplacement) {
    EXPECT_TRUE(is_valid_utf8("h\xC3\xA9 \xF0\x9F\x98\x80"));
    EXPECT_FALSE(is_valid_utf8("a\xFF"));
    EXPECT_FALSE(is_valid_utf8("\xC3"));          // truncated
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // surrogate
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));      // overlong
    // The bad byte becomes the three bytes of U+FFFD. The literal is split after \xFF because b is
    // a hex digit and would join the escape.
    EXPECT_EQ(to_valid_utf8("a\xFF"
                            "b"),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(Csv, QuotesOnlyWhereNeeded) {
    // A comma, a quote, an LF or a CR forces quotes; a space or an empty field does not.
    EXPECT_EQ(csv_record({"a", "b c", "", "x,y", "say \"hi\"", "l1\nl2", "cr\r"}),
              "a,b c,,\"x,y\",\"say \"\"hi\"\"\",\"l1\nl2\",\"cr\r\"\n");
}

TEST(Csv, ReaderHandlesQuotesLineEndsAndEmptyLines) {
    // Records end here in CRLF, LF, a lone CR and the end of the text. The comma before the CR and
    // the one after "last" each leave an empty second field, while the empty line before "end"
    // yields no record.
    std::string text = "h1,h2\r\n\"a,1\",\"q\"\"x\"\n\"multi\nline\",\rlast,\n\nend";
    CsvReader r(text);
    std::vector<std::string> f;
    std::vector<std::vector<std::string>> all;
    while (r.next(f))
        all.push_back(f);
    EXPECT_EQ(all, (std::vector<std::vector<std::string>>{
                       {"h1", "h2"}, {"a,1", "q\"x"}, {"multi\nline", ""}, {"last", ""}, {"end"}}));
}

TEST(Csv, RoundTripsWhatItWrites) {
    std::vector<std::string> fields{"plain", "with,comma", "\"", "", "new\nline", "\xC3\xA9"};
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The line gets no line end, so the reader must also return a record that stops with the
        // text.
        if (i) text += ',';
        append_csv_field(text, fields[i]);
    }
    CsvReader r(text);
    std::vector<std::string> back;
    ASSERT_TRUE(r.next(back));
    EXPECT_EQ(back, fields);
    EXPECT_FALSE(r.next(back));
}

}  // namespace
}  // namespace hostlark
