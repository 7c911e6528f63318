#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hostlark {

// Trims Unicode White_Space from both ends (invalid UTF-8 is left as it is).
std::string_view trim(std::string_view text);

// An unsigned 64-bit decimal: an optional leading "+", then one or more digits, no overflow.
std::optional<std::uint64_t> parse_u64(std::string_view text);

bool is_valid_utf8(std::string_view text);

// Every invalid UTF-8 sequence becomes U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// Removes the last whole character (all bytes of a multi-byte one); nothing when empty.
void pop_last_char(std::string& text);

}  // namespace hostlark
