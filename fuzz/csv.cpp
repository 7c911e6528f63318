// CSV text read whole, streamed in pieces of any size, or only counted gives the same records;
// written back out, the records read the same again.

#include <string>
#include <vector>

#include "support.h"
#include "text/csv.h"
#include "text/csv_record_counter.h"
#include "text/csv_scanner.h"

using namespace hostlark;
using fuzz::require;

namespace {

// Reduces each way of reading CSV to a list of records that can be compared with ==. read_whole
// gives the reference; read_streamed has to equal it for random cuts, single bytes and one piece,
// and count has to give its size. Records that writes_back accepts are then written out and put
// through read_whole again, where only fields are compared, since quoting may change the raw text.
struct Record {
    std::string raw;
    bool malformed = false;
    std::vector<std::string> fields;
    friend bool operator==(const Record&, const Record&) = default;
};

std::vector<Record> read_whole(std::string_view text) {
    std::vector<Record> records;
    CsvReader reader(text);
    std::vector<std::string> fields;
    std::size_t last_end = 0;
    while (reader.next(fields)) {
        // A record may begin beyond the last end, so bytes skipped between records are accepted,
        // but an overlap is not.
        require(reader.record_begin() >= last_end && reader.record_begin() < reader.record_end() &&
                    reader.record_end() <= text.size(),
                "records are non-empty, in order and inside the text");
        last_end = reader.record_end();
        records.push_back(
            Record{std::string(text.substr(reader.record_begin(),
                                           reader.record_end() - reader.record_begin())),
                   reader.malformed(), fields});
    }
    return records;
}

// The fields are split from the raw record afterwards, so comparing with read_whole also holds
// split_csv_fields to the fields CsvReader gives.
std::vector<Record> read_streamed(const std::vector<std::string_view>& pieces) {
    std::vector<Record> records;
    auto on_record = [&](std::string_view raw, bool malformed) {
        Record r{std::string(raw), malformed, {}};
        split_csv_fields(raw, r.fields);
        records.push_back(std::move(r));
    };
    csv::RecordStream stream;
    for (std::string_view piece : pieces)
        stream.feed(piece, on_record);
    // Ends the input, so that a last record without a line break, such as b in "a\nb", is
    // delivered too.
    stream.finish(on_record);
    return records;
}

std::size_t count(const std::vector<std::string_view>& pieces) {
    CsvRecordCounter counter;
    for (std::string_view piece : pieces)
        counter.feed(piece);
    return counter.finish();
}

// A record of one empty field is written as an empty line, which is no record; and a line
// break inside a field is only taken as data in a record as wide as the first.
bool writes_back(const std::vector<Record>& records) {
    for (const Record& r : records) {
        if (r.fields.size() == 1 && r.fields[0].empty()) return false;
        // With a first record of two fields, a later one of two fields may hold line breaks, while
        // one of three fields holding a line break makes the whole list unfit.
        if (r.fields.size() == records.front().fields.size()) continue;
        for (const std::string& f : r.fields)
            if (f.find_first_of("\r\n") != std::string::npos) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    const std::vector<Record> whole = read_whole(text);

    const std::vector<std::string_view> pieces = fuzz::random_pieces(text, fuzz::hash(text));
    require(read_streamed(pieces) == whole, "records fed in pieces are the records read whole");
    require(read_streamed(fuzz::single_bytes(text)) == whole,
            "records fed byte by byte are the records read whole");
    // For empty input this feeds one empty piece, where the two calls above feed none.
    require(read_streamed({text}) == whole, "records fed at once are the records read whole");
    require(count(pieces) == whole.size(), "the counter counts the records the reader reads");

    if (!whole.empty() && writes_back(whole)) {
        std::string written;
        for (const Record& r : whole) {
            for (std::size_t i = 0; i < r.fields.size(); ++i) {
                // The comma goes before every field but the first: a and b give "a,b", with no
                // trailing comma that would add a third, empty field.
                if (i > 0) written.push_back(',');
                append_csv_field(written, r.fields[i]);
            }
            written.push_back('\n');
        }
        const std::vector<Record> again = read_whole(written);
        // Starting from the size check keeps the loop from indexing past the end of whole when the
        // counts differ.
        bool same = again.size() == whole.size();
        // A record that was malformed in the input still has to come back well formed once
        // written.
        for (std::size_t i = 0; same && i < again.size(); ++i)
            same = !again[i].malformed && again[i].fields == whole[i].fields;
        require(same, "written records read back as they were", written);
    }
    return 0;
}
