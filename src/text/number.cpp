/*
 * Turns whole texts into numbers, giving nullopt for a malformed or out-of-range one instead of a
 * partial value.
 */
#include "text/number.h"

#include <charconv>

namespace hostlark {

std::optional<std::uint64_t> parse_u64(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Checked before the multiplication, which would wrap: at value 1844674407370955161 a
        // digit 5 still fits, a 6 does not.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<double> parse_f64(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes no leading "+" or blank.
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace hostlark
