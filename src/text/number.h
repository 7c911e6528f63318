#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hostlark {

// An unsigned 64-bit decimal: an optional leading "+", then one or more digits, no overflow.
std::optional<std::uint64_t> parse_u64(std::string_view text);

// A decimal floating-point number that is the whole text ("1.2.3" and "." are not).
std::optional<double> parse_f64(std::string_view text);

}  // namespace hostlark
