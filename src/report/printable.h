#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hostlark::report {

// `text` with every control character (C0, DEL, C1) and every invalid UTF-8 sequence replaced
// by U+FFFD, as the screen draws them: a host name is outside text, and an escape sequence in
// it must not reach the terminal a report is read on.
std::string printable(std::string_view text);

// The columns a printable text takes on a terminal: its grapheme clusters' widths.
std::size_t display_width(std::string_view text);

}  // namespace hostlark::report
