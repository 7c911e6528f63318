// The log is read with CsvReader and counted with CsvRecordCounter; both must split records
// the same way, or a compaction could keep a different set of rows than it counted.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/csv.h"
#include "text/csv_record_counter.h"

namespace hostlark {
namespace {

std::vector<std::vector<std::string>> read_all(std::string_view text) {
    CsvReader reader(text);
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> fields{"left", "over"};
    while (reader.next(fields))
        records.push_back(fields);
    return records;
}

TEST(CsvReader, SplitsRecordsAndFieldsByTheLogRules) {
    using Records = std::vector<std::vector<std::string>>;
    const std::vector<std::pair<std::string, Records>> cases{
        {"", {}},
        {"\n\r\n\r", {}},
        {"a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"a,b\r\nc\rd", {{"a", "b"}, {"c"}, {"d"}}},
        {"a,,\n", {{"a", "", ""}}},
        {",\n", {{"", ""}}},
        {"\n\na\n\n", {{"a"}}},
        {"\"a,b\",c\n", {{"a,b", "c"}}},
        {"\"say \"\"hi\"\"\"\n", {{"say \"hi\""}}},
        {"\"two\nlines\r\n\",x\ny\n", {{"two\nlines\r\n", "x"}, {"y"}}},
        {"a\"b,c\n", {{"a\"b", "c"}}},
        {"\"ab\"cd,e\n", {{"abcd", "e"}}},
        {"\"\",\"\"\n", {{"", ""}}},
        {"\"open\nto the end", {{"open\nto the end"}}},
        {" a , b \n", {{" a ", " b "}}},
        {"\xff\xfe,x\n", {{"\xff\xfe", "x"}}},
    };
    for (const auto& [text, records] : cases)
        EXPECT_EQ(read_all(text), records) << text;
}

TEST(CsvReader, RecordSpansExcludeTheLineEnding) {
    const std::string text = "\nab,c\r\n\"x\ny\"\nz";
    CsvReader reader(text);
    std::vector<std::string> fields;
    std::vector<std::string> spans;
    while (reader.next(fields))
        spans.push_back(
            text.substr(reader.record_begin(), reader.record_end() - reader.record_begin()));
    EXPECT_EQ(spans, (std::vector<std::string>{"ab,c", "\"x\ny\"", "z"}));
}

std::size_t counted(std::string_view text, std::size_t split) {
    CsvRecordCounter counter;
    counter.feed(text.substr(0, split));
    counter.feed(text.substr(split));
    return counter.finish();
}

// Every text of up to six bytes over the characters that matter, and some longer random
// ones, split into two pieces at every position.
TEST(CsvRecordCounter, AgreesWithTheReaderWhereverThePiecesEnd) {
    const std::string alphabet = "a,\"\n\r";
    std::vector<std::string> texts{""};
    for (std::size_t len = 1, begin = 0; len <= 6; ++len) {
        const std::size_t end = texts.size();
        for (std::size_t i = begin; i < end; ++i)
            for (char c : alphabet)
                texts.push_back(texts[i] + c);
        begin = end;
    }
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        std::string t;
        for (std::size_t n = rng() % 40; n > 0; --n)
            t.push_back(alphabet[rng() % alphabet.size()]);
        texts.push_back(t);
    }
    for (const auto& text : texts) {
        const std::size_t expected = read_all(text).size();
        for (std::size_t split = 0; split <= text.size(); ++split)
            ASSERT_EQ(counted(text, split), expected)
                << ::testing::PrintToString(text) << " split at " << split;
    }
}

}  // namespace
}  // namespace hostlark
