#pragma once

#include <string_view>

namespace hostlark {

// A release tag without its leading lowercase "v" characters, all of them ("vv1.0" is "1.0");
// an uppercase "V" stays.
std::string_view without_leading_v(std::string_view tag);

// Whether `latest` is a higher version than `current`. Each text is read as the numbers
// between its dots; a piece that is not an unsigned 32-bit decimal is dropped, and a missing
// place counts as 0, so "1.2" equals "1.2.0" and "0.2.0-rc1" compares as "0.2".
bool is_newer(std::string_view current, std::string_view latest);

}  // namespace hostlark
