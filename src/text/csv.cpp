/*
 * Writes CSV fields and records, and splits records back into fields by the transitions of the csv
 * state machine. CsvReader::next has its scanner find a record's byte range first, then passes
 * that slice to split_csv_fields. The scanner and pos_ carry the place in the text from one call
 * to the next.
 */
#include "text/csv.h"

namespace hostlark {

void append_csv_field(std::string& out, std::string_view field) {
    bool plain = true;
    for (char c : field) {
        if (csv::byte_class(c) != csv::ByteClass::Data) {
            plain = false;
            break;
        }
    }
    if (plain) {
        out.append(field);
        return;
    }
    // For example, say "hi" is written as "say ""hi""".
    out.push_back('"');
    for (char c : field) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

std::string csv_record(std::initializer_list<std::string_view> fields) {
    std::string out;
    bool first = true;
    for (auto f : fields) {
        if (!first) out.push_back(',');
        first = false;
        append_csv_field(out, f);
    }
    out.push_back('\n');
    return out;
}

void split_csv_fields(std::string_view record, std::vector<std::string>& fields, char separator) {
    std::size_t count = 0;
    auto next_field = [&]() -> std::string& {
        // Growing the vector may move its strings, so `field` has to be taken anew from every
        // call.
        if (count == fields.size()) fields.emplace_back();
        std::string& f = fields[count++];
        f.clear();
        return f;
    };
    std::string* field = &next_field();
    csv::State state = csv::State::FieldStart;
    for (std::size_t pos = 0; pos < record.size();) {
        // The run is 0 at FieldStart and QuotedQuote, where the next byte decides the state and
        // must go through step.
        const std::size_t run = csv::plain_run(state, record, pos, separator);
        if (run > 0) {
            field->append(record.substr(pos, run));
            pos += run;
            continue;
        }
        const char c = record[pos++];
        const csv::Step s = csv::step(state, c, separator);
        switch (s.action) {
            case csv::Action::Append:
            case csv::Action::AppendAfterClose:
                field->push_back(c);
                break;
            case csv::Action::AppendQuote:
                field->push_back('"');
                break;
            case csv::Action::EndField:
                field = &next_field();
                break;
            case csv::Action::EndRecord:
            case csv::Action::Skip:
                break;
        }
        state = s.next;
    }
    // Drops strings left from an earlier, longer record; an empty record still gives one empty
    // field.
    fields.resize(count);
}

bool CsvReader::next(std::vector<std::string>& fields) {
    // The whole text is in memory, so `final` is true and a last record without a line ending is
    // still returned.
    auto span = scanner_.next(text_, pos_, true);
    if (!span) {
        fields.clear();
        return false;
    }
    span_ = *span;
    split_csv_fields(text_.substr(span_.begin, span_.end - span_.begin), fields, separator_);
    return true;
}

}  // namespace hostlark
