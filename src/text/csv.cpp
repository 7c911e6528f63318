#include "text/csv.h"

namespace hostlark {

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
    // Empty lines separate nothing.
    while (pos_ < text_.size() && (text_[pos_] == '\n' || text_[pos_] == '\r'))
        ++pos_;
    if (pos_ >= text_.size()) {
        fields.clear();
        return false;
    }

    // The strings of the previous record are reused: a log is read record by record, and
    // fresh strings for every field would cost more than the parsing.
    std::size_t count = 0;
    auto next_field = [&]() -> std::string& {
        if (count == fields.size()) fields.emplace_back();
        std::string& f = fields[count++];
        f.clear();
        return f;
    };

    record_begin_ = pos_;
    std::string* field = &next_field();
    bool in_quotes = false;
    bool at_field_start = true;
    const std::size_t size = text_.size();
    while (pos_ < size) {
        if (in_quotes) {
            std::size_t quote = text_.find('"', pos_);
            if (quote == std::string_view::npos) quote = size;
            field->append(text_.substr(pos_, quote - pos_));
            pos_ = quote + 1;
            if (pos_ > size) {
                pos_ = size;
            } else if (pos_ < size && text_[pos_] == '"') {
                field->push_back('"');
                ++pos_;
            } else {
                in_quotes = false;
            }
            continue;
        }
        const char c = text_[pos_];
        if (c == ',') {
            field = &next_field();
            at_field_start = true;
            ++pos_;
            continue;
        }
        if (c == '\n' || c == '\r') break;
        if (c == '"' && at_field_start) {
            in_quotes = true;
            at_field_start = false;
            ++pos_;
            continue;
        }
        // A run of ordinary bytes; a quote inside a field is one of them.
        std::size_t end = pos_ + 1;
        while (end < size) {
            const char e = text_[end];
            if (e == ',' || e == '"' || e == '\n' || e == '\r') break;
            ++end;
        }
        field->append(text_.substr(pos_, end - pos_));
        at_field_start = false;
        pos_ = end;
    }
    record_end_ = pos_;
    fields.resize(count);
    // One line ending: LF, CR or CR LF.
    if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    return true;
}

}  // namespace hostlark
