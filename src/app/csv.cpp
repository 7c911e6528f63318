/*
 * Writes and reads comma-separated records as two halves that fit together. What append_csv_field
 * quotes, CsvReader turns back into the same text. The reader walks text_ by pos_, one record per
 * call to next, so calls must go on until it returns false.
 */
#include "app/csv.h"

namespace hostlark {

// Quotes only where a comma, quote or line break needs it: say "hi" comes out as "say ""hi""", and
// a plain a b stays bare.
void append_csv_field(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(field);
        return;
    }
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

bool CsvReader::next(std::vector<std::string>& fields) {
    fields.clear();
    // Empty lines separate nothing.
    while (pos_ < text_.size() && (text_[pos_] == '\n' || text_[pos_] == '\r')) ++pos_;
    if (pos_ >= text_.size()) return false;

    // The record's bounds leave out skipped empty lines before it and its own line ending.
    record_begin_ = pos_;
    std::string field;
    bool in_quotes = false;
    bool at_field_start = true;
    while (pos_ < text_.size()) {
        char c = text_[pos_];
        if (in_quotes) {
            ++pos_;
            // Two quotes inside quotes are one literal quote; a single one ends the quoting, and
            // text up to the comma still joins the field.
            if (c == '"') {
                if (pos_ < text_.size() && text_[pos_] == '"') {
                    field.push_back('"');
                    ++pos_;
                } else {
                    in_quotes = false;
                }
            } else {
                field.push_back(c);
            }
            continue;
        }
        if (c == ',') {
            fields.push_back(std::move(field));
            field.clear();
            at_field_start = true;
            ++pos_;
            continue;
        }
        if (c == '\n' || c == '\r') break;
        // A quote opens quoting only as a field's first character, so 5" stays as typed.
        if (c == '"' && at_field_start) {
            in_quotes = true;
        } else {
            field.push_back(c);
        }
        at_field_start = false;
        ++pos_;
    }
    record_end_ = pos_;
    fields.push_back(std::move(field));
    // One line ending: LF, CR or CR LF.
    if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    return true;
}

}  // namespace hostlark
