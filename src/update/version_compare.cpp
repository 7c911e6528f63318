/*
 * Ranks dotted version texts as lists of numbers, compared place by place from the left, so "1.10"
 * is above "1.9".
 */
#include "update/version_compare.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "text/number.h"

namespace hostlark {
namespace {

std::vector<std::uint32_t> version_numbers(std::string_view text) {
    std::vector<std::uint32_t> numbers;
    for (;;) {
        const std::size_t dot = text.find('.');
        // Without a dot, npos makes substr take all that remains, so the last piece is still read
        // before the loop returns.
        const auto piece = text.substr(0, dot);
        // A dropped piece leaves no gap: "1.x.3" gives 1, 3, and the 3 is then compared as the
        // second place.
        if (auto n = parse_u64(piece); n && *n <= UINT32_MAX)
            numbers.push_back(static_cast<std::uint32_t>(*n));
        if (dot == std::string_view::npos) return numbers;
        text.remove_prefix(dot + 1);
    }
}

}  // namespace

std::string_view without_leading_v(std::string_view tag) {
    while (!tag.empty() && tag.front() == 'v')
        tag.remove_prefix(1);
    return tag;
}

bool is_newer(std::string_view current, std::string_view latest) {
    const auto have = version_numbers(current);
    const auto offered = version_numbers(latest);
    for (std::size_t i = 0; i < std::max(have.size(), offered.size()); ++i) {
        const std::uint32_t a = i < have.size() ? have[i] : 0;
        const std::uint32_t b = i < offered.size() ? offered[i] : 0;
        if (a != b) return b > a;
    }
    return false;
}

}  // namespace hostlark
