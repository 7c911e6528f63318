#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/csv_machine.h"

namespace hostlark::csv {

// Where one record lies in the text, its line ending excluded.
struct RecordSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    // A quoted field ran over a line break and was never closed as a field ends (no closing
    // quote, text after it, or a record of another width than the first): the record is cut
    // back to its first line and the next line is read as a record of its own. A broken quote
    // then costs one line, not the rest of the file. A quote still open at the end of the text
    // breaks its record too, with or without a line break in it.
    bool malformed = false;
};

// Finds records the way the machine in csv_machine.h splits them, in text that may arrive in
// pieces. Empty lines are no records. The first record's field count is the width that a
// record running over a line break must have.
class Scanner {
  public:
    explicit Scanner(char separator = ',') : separator_(separator) {}

    // The next record of `text` from `pos` on, with `pos` moved past its line ending. Nothing
    // when the text runs out first; unless `final`, the scan then stops at the end of `text`
    // and goes on there once more bytes have been appended.
    std::optional<RecordSpan> next(std::string_view text, std::size_t& pos, bool final);

    // The first byte of `text` a later call still needs: the start of a record still open.
    std::size_t needed_from(std::size_t pos) const { return in_record_ ? begin_ : pos; }
    // The caller dropped `n` bytes from the front of its text.
    void shift(std::size_t n) {
        if (!in_record_) return;
        begin_ -= n;
        if (first_break_ != NO_BREAK) first_break_ -= n;
    }

  private:
    static constexpr std::size_t NO_BREAK = static_cast<std::size_t>(-1);

    std::optional<RecordSpan> end_record(std::string_view text, std::size_t end, std::size_t& pos);
    RecordSpan cut_back(std::string_view text, std::size_t& pos);

    char separator_;
    State state_ = State::FieldStart;
    bool in_record_ = false;
    std::size_t begin_ = 0;
    std::size_t first_break_ = NO_BREAK;  // the first line break inside quotes
    std::size_t fields_ = 0;
    std::size_t width_ = 0;  // 0 until the first record
};

// Hands over whole records of bytes fed piece by piece, holding only the record still open.
class RecordStream {
  public:
    // `on_record(std::string_view raw, bool malformed)` for each record that ends in `piece`.
    template <class OnRecord>
    void feed(std::string_view piece, OnRecord&& on_record) {
        window_.append(piece);
        scan(false, on_record);
    }
    // The records still open at the end of the input.
    template <class OnRecord>
    void finish(OnRecord&& on_record) {
        scan(true, on_record);
    }

  private:
    template <class OnRecord>
    void scan(bool final, OnRecord& on_record) {
        const std::string_view text(window_);
        while (auto span = scanner_.next(text, pos_, final))
            on_record(text.substr(span->begin, span->end - span->begin), span->malformed);
        const std::size_t keep = scanner_.needed_from(pos_);
        window_.erase(0, keep);
        pos_ -= keep;
        scanner_.shift(keep);
    }

    Scanner scanner_;
    std::string window_;
    std::size_t pos_ = 0;
};

}  // namespace hostlark::csv
