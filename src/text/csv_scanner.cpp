#include "text/csv_scanner.h"

namespace hostlark::csv {
namespace {

std::size_t count_fields(std::string_view line, char separator) {
    std::size_t fields = 1;
    State state = State::FieldStart;
    for (char c : line) {
        const Step s = step(state, c, separator);
        if (s.action == Action::EndField) ++fields;
        state = s.next;
    }
    return fields;
}

}  // namespace

std::optional<RecordSpan> Scanner::next(std::string_view text, std::size_t& pos, bool final) {
    const std::size_t size = text.size();
    while (pos < size) {
        if (!in_record_) {
            if (byte_class(text[pos]) == ByteClass::LineBreak) {
                ++pos;
                continue;
            }
            in_record_ = true;
            begin_ = pos;
            state_ = State::FieldStart;
            first_break_ = NO_BREAK;
            fields_ = 1;
        }
        pos += plain_run(state_, text, pos, separator_);
        if (pos >= size) break;
        const char c = text[pos];
        const Step s = step(state_, c, separator_);
        switch (s.action) {
            case Action::EndField:
                ++fields_;
                break;
            case Action::EndRecord:
                return end_record(text, pos, pos);
            case Action::AppendAfterClose:
                if (first_break_ != NO_BREAK) return cut_back(text, pos);
                break;
            case Action::Append:
                if (first_break_ == NO_BREAK && byte_class(c) == ByteClass::LineBreak)
                    first_break_ = pos;
                break;
            case Action::Skip:
            case Action::AppendQuote:
                break;
        }
        state_ = s.next;
        ++pos;
    }
    if (!final || !in_record_) return std::nullopt;
    // A quote still open at the end was never closed either: were the record ended with a line
    // feed, as any rewrite of the file ends it, it would read as broken, so it does so now.
    if (state_ == State::Quoted) return cut_back(text, pos);
    return end_record(text, size, pos);
}

std::optional<RecordSpan> Scanner::end_record(std::string_view text, std::size_t end,
                                              std::size_t& pos) {
    if (first_break_ != NO_BREAK && width_ != 0 && fields_ != width_) return cut_back(text, pos);
    if (width_ == 0) width_ = fields_;
    in_record_ = false;
    // Past the byte that ended the record; a LF after a CR is skipped as an empty line.
    pos = end < text.size() ? end + 1 : end;
    return RecordSpan{begin_, end, false};
}

RecordSpan Scanner::cut_back(std::string_view text, std::size_t& pos) {
    // Without a line break the record runs to the end of the text.
    const bool broke = first_break_ != NO_BREAK;
    const std::size_t end = broke ? first_break_ : text.size();
    if (width_ == 0) width_ = count_fields(text.substr(begin_, end - begin_), separator_);
    in_record_ = false;
    pos = broke ? end + 1 : end;
    return RecordSpan{begin_, end, true};
}

}  // namespace hostlark::csv
