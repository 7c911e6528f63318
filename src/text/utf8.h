#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hostlark {

// One character read from UTF-8: its code point, or -1 for an invalid sequence, which then
// counts as one byte so that reading goes on with the next.
struct DecodedChar {
    std::int32_t code_point = -1;
    std::size_t length = 1;
};
DecodedChar decode_utf8(std::string_view text, std::size_t pos);

// Appends the UTF-8 form of a Unicode scalar value (not a surrogate, at most U+10FFFF).
void append_utf8(std::string& out, std::int32_t code_point);

// Columns a code point takes on a terminal: 0 for a combining or zero-width one, 2 for a
// wide one, else 1. Control characters (C0, DEL, C1) and invalid code points give -1: they
// have no place on a screen as they are.
int code_point_width(std::int32_t code_point);

// Trims Unicode White_Space from both ends (invalid UTF-8 is left as it is).
std::string_view trim(std::string_view text);

// The pieces of `text` between runs of Unicode White_Space; none for an empty or blank text.
std::vector<std::string_view> split_white_space(std::string_view text);

bool is_valid_utf8(std::string_view text);
// Where the first invalid UTF-8 sequence starts; text.size() when there is none.
std::size_t first_invalid_utf8(std::string_view text);

// Every invalid UTF-8 sequence becomes U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace hostlark
