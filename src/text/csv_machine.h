#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The one CSV state machine: the writer's quoting, the field splitter, the record scanner and
// the record counter all follow these transitions, so that they can never disagree on where a
// field or a record ends.
namespace hostlark::csv {

enum class ByteClass : std::uint8_t { Data, Comma, Quote, LineBreak };

inline constexpr std::array<ByteClass, 256> BYTE_CLASSES = [] {
    std::array<ByteClass, 256> table{};
    table[static_cast<unsigned char>(',')] = ByteClass::Comma;
    table[static_cast<unsigned char>('"')] = ByteClass::Quote;
    table[static_cast<unsigned char>('\n')] = ByteClass::LineBreak;
    table[static_cast<unsigned char>('\r')] = ByteClass::LineBreak;
    return table;
}();

constexpr ByteClass byte_class(char c) {
    return BYTE_CLASSES[static_cast<unsigned char>(c)];
}

// The class of `c` in a file whose fields are separated by `separator` (a comma, or the
// semicolon or tab that spreadsheets write in many locales): the separator takes the comma's
// part and a comma is then plain data.
constexpr ByteClass byte_class(char c, char separator) {
    if (c == separator) return ByteClass::Comma;
    if (c == ',') return ByteClass::Data;
    return byte_class(c);
}

enum class State : std::uint8_t {
    FieldStart,
    Unquoted,
    Quoted,
    QuotedQuote,  // a quote inside quotes: doubled, or the closing one
};

enum class Action : std::uint8_t {
    Append,       // the byte is field data
    Skip,         // the byte only changes the state
    AppendQuote,  // a doubled quote stands for one
    EndField,
    EndRecord,
    // Text right after a closing quote: kept as data, but a quoted field that ran over a line
    // break and ends this way was never closed as its writer meant.
    AppendAfterClose,
};

struct Step {
    State next;
    Action action;
};

constexpr Step step(State state, char c, char separator = ',') {
    const ByteClass k = byte_class(c, separator);
    switch (state) {
        case State::FieldStart:
        case State::Unquoted:
            if (k == ByteClass::Comma) return {State::FieldStart, Action::EndField};
            if (k == ByteClass::LineBreak) return {State::FieldStart, Action::EndRecord};
            // A quote opens a quoted field only at its start; elsewhere it is data.
            if (k == ByteClass::Quote && state == State::FieldStart)
                return {State::Quoted, Action::Skip};
            return {State::Unquoted, Action::Append};
        case State::Quoted:
            if (k == ByteClass::Quote) return {State::QuotedQuote, Action::Skip};
            return {State::Quoted, Action::Append};
        case State::QuotedQuote:
            if (k == ByteClass::Quote) return {State::Quoted, Action::AppendQuote};
            if (k == ByteClass::Comma) return {State::FieldStart, Action::EndField};
            if (k == ByteClass::LineBreak) return {State::FieldStart, Action::EndRecord};
            return {State::Unquoted, Action::AppendAfterClose};
    }
    return {State::FieldStart, Action::EndRecord};
}

// How many bytes from `pos` on leave `state` as it is and are plain field data, so that
// drivers can take them in one piece.
inline std::size_t plain_run(State state, std::string_view text, std::size_t pos,
                             char separator = ',') {
    std::size_t end = pos;
    if (state == State::Unquoted) {
        while (end < text.size() && byte_class(text[end], separator) != ByteClass::Comma &&
               byte_class(text[end]) != ByteClass::LineBreak)
            ++end;
    } else if (state == State::Quoted) {
        while (end < text.size() && byte_class(text[end]) != ByteClass::Quote &&
               byte_class(text[end]) != ByteClass::LineBreak)
            ++end;
    }
    return end - pos;
}

}  // namespace hostlark::csv
