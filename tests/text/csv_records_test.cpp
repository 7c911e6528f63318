// The log is read with CsvReader, streamed with csv::RecordStream and counted with
// CsvRecordCounter; all must split records the same way, or a compaction could keep a
// different set of rows than it counted.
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
        // A quote still open at the end keeps what it holds, as a broken record (see below),
        // and is cut back to its line when it ran over a line break.
        {"\"open to the end", {{"open to the end"}}},
        {"\"open\nto the end", {{"open"}, {"to the end"}}},
        {" a , b \n", {{" a ", " b "}}},
        {"\xff\xfe,x\n", {{"\xff\xfe", "x"}}},
    };
    for (const auto& [text, records] : cases)
        EXPECT_EQ(read_all(text), records) << text;
}

TEST(CsvReader, RecordSpansExcludeTheLineEnding) {
    const std::string text = "\nab,c\r\n\"x\ny\",w\nz";
    CsvReader reader(text);
    std::vector<std::string> fields;
    std::vector<std::string> spans;
    while (reader.next(fields))
        spans.push_back(
            text.substr(reader.record_begin(), reader.record_end() - reader.record_begin()));
    EXPECT_EQ(spans, (std::vector<std::string>{"ab,c", "\"x\ny\",w", "z"}));
}

struct Record {
    std::vector<std::string> fields;
    bool malformed = false;
    friend bool operator==(const Record&, const Record&) = default;
    friend void PrintTo(const Record& r, std::ostream* os) {
        *os << (r.malformed ? "malformed " : "") << ::testing::PrintToString(r.fields);
    }
};

// A record that runs over a line break holds only when its quote closes as a field ends and
// it is as wide as the first record; otherwise only its first line is lost.
TEST(CsvReader, ABrokenQuoteCostsOnlyItsFirstLine) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Record> records;
    };
    const std::vector<Case> cases{
        {"never closed",
         "T,H\n1,\"x,\n2,b\n3,c\n",
         {{{"T", "H"}}, {{"1", "x,"}, true}, {{"2", "b"}}, {{"3", "c"}}}},
        {"closed by the opening quote of a later field",
         "T,H\n1,\"x,\n2,b\n3,\"say \"\"hi\"\"\"\n",
         {{{"T", "H"}}, {{"1", "x,"}, true}, {{"2", "b"}}, {{"3", "say \"hi\""}}}},
        {"closed as a field ends but of another width",
         "T,H\n1,\"x\n2\",b,c\n3,d\n",
         {{{"T", "H"}}, {{"1", "x"}, true}, {{"2\"", "b", "c"}}, {{"3", "d"}}}},
        {"CR LF line ends",
         "T,H\r\n1,\"x\r\n2,b\r\n",
         {{{"T", "H"}}, {{"1", "x"}, true}, {{"2", "b"}}}},
        {"a quoted line break that closes well is data",
         "T,H\n\"two\nlines\",b\n3,\"c\r\nd\"\n",
         {{{"T", "H"}}, {{"two\nlines", "b"}}, {{"3", "c\r\nd"}}}},
        {"text after a closing quote on one line is still data",
         "T,H\n\"ab\"cd,e\n",
         {{{"T", "H"}}, {{"abcd", "e"}}}},
        {"a broken first record sets the width from its first line",
         "\"T,H\nA,B\n",
         {{{"T,H"}, true}, {{"A", "B"}}}},
        // A line feed added after it, as any rewrite of the file does, must not change how it
        // reads.
        {"open at the end of the text",
         "T,H\n1,a\n2,\"b",
         {{{"T", "H"}}, {{"1", "a"}}, {{"2", "b"}, true}}},
        {"open at the end of the text after a line feed",
         "T,H\n1,a\n2,\"b\n",
         {{{"T", "H"}}, {{"1", "a"}}, {{"2", "b"}, true}}},
        {"broken lines one after another",
         "T,H\n\"a\n\"b\n\"c\nd,e\n",
         {{{"T", "H"}}, {{"a"}, true}, {{"b"}, true}, {{"c"}, true}, {{"d", "e"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CsvReader reader(c.text);
        std::vector<std::string> fields;
        std::vector<Record> records;
        while (reader.next(fields))
            records.push_back({fields, reader.malformed()});
        EXPECT_EQ(records, c.records);
    }
}

struct RawRecord {
    std::string raw;
    bool malformed;
    friend bool operator==(const RawRecord&, const RawRecord&) = default;
};

std::vector<RawRecord> read_raw(std::string_view text) {
    CsvReader reader(text);
    std::vector<std::string> fields;
    std::vector<RawRecord> records;
    while (reader.next(fields))
        records.push_back({std::string(text.substr(reader.record_begin(),
                                                   reader.record_end() - reader.record_begin())),
                           reader.malformed()});
    return records;
}

std::vector<RawRecord> streamed(std::string_view text, std::size_t split) {
    std::vector<RawRecord> records;
    auto keep = [&](std::string_view raw, bool malformed) {
        records.push_back({std::string(raw), malformed});
    };
    csv::RecordStream stream;
    stream.feed(text.substr(0, split), keep);
    stream.feed(text.substr(split), keep);
    stream.finish(keep);
    return records;
}

std::size_t counted(std::string_view text, std::size_t split) {
    CsvRecordCounter counter;
    counter.feed(text.substr(0, split));
    counter.feed(text.substr(split));
    return counter.finish();
}

// Every text of up to six bytes over the characters that matter, and some longer random
// ones, split into two pieces at every position. A line feed at the end changes no record:
// a compaction writes the last record back with one.
TEST(CsvRecordStream, AgreesWithTheReaderWhereverThePiecesEnd) {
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
    for (int i = 0; i < 3000; ++i) {
        // Headers of one and of two fields give the width rule work in both directions.
        std::string t = i % 3 == 0 ? "" : i % 3 == 1 ? "h\n" : "h,h\n";
        for (std::size_t n = rng() % 40; n > 0; --n)
            t.push_back(alphabet[rng() % alphabet.size()]);
        texts.push_back(t);
    }
    for (const auto& text : texts) {
        const std::vector<RawRecord> expected = read_raw(text);
        ASSERT_EQ(read_raw(text + "\n"), expected) << ::testing::PrintToString(text);
        for (std::size_t split = 0; split <= text.size(); ++split) {
            ASSERT_EQ(streamed(text, split), expected)
                << ::testing::PrintToString(text) << " split at " << split;
            ASSERT_EQ(counted(text, split), expected.size())
                << ::testing::PrintToString(text) << " split at " << split;
        }
    }
}

}  // namespace
}  // namespace hostlark
