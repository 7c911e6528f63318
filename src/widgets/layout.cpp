#include "widgets/layout.h"

#include <algorithm>

namespace hostlark::widgets {
namespace {

bool is_flexible(const Constraint& c) {
    return !std::holds_alternative<Length>(c);
}

// What a piece asks for, in hundredths of a cell, so that percentages stay exact until the
// cut points between pieces are rounded.
std::uint64_t wanted_hundredths(const Constraint& c, std::uint32_t total) {
    if (const auto* len = std::get_if<Length>(&c)) return std::uint64_t{len->n} * 100;
    if (const auto* min = std::get_if<Min>(&c)) return std::uint64_t{min->n} * 100;
    return std::uint64_t{total} * std::get<Percentage>(c).p;
}

// Takes up to `deficit` cells from the pieces chosen by `pick`, last piece first.
template <typename Pick>
void shrink(std::vector<std::uint32_t>& sizes, std::span<const Constraint> constraints,
            std::uint32_t& deficit, Pick pick) {
    for (std::size_t i = sizes.size(); i-- > 0 && deficit > 0;) {
        if (!pick(constraints[i])) continue;
        std::uint32_t take = std::min(sizes[i], deficit);
        sizes[i] -= take;
        deficit -= take;
    }
}

}  // namespace

std::vector<term::Rect> split(term::Rect area, Direction direction,
                              std::span<const Constraint> constraints, term::Margin margin) {
    term::Rect inner = area.inner(margin);
    const bool vertical = direction == Direction::Vertical;
    const std::uint32_t total = vertical ? inner.height : inner.width;

    // Rounding each piece on its own gains or loses a cell per piece (four quarters of 10 would
    // be 3, 3, 3, 1); rounding where each piece ends keeps every piece within a cell of its
    // share, and Lengths and Mins exact.
    std::vector<std::uint32_t> sizes;
    sizes.reserve(constraints.size());
    std::uint64_t end = 0;
    std::uint32_t sum = 0;
    for (const auto& c : constraints) {
        end += wanted_hundredths(c, total);
        const auto cut =
            static_cast<std::uint32_t>(std::min<std::uint64_t>((end + 50) / 100, UINT32_MAX));
        sizes.push_back(cut - sum);
        sum = cut;
    }

    if (sum <= total && !sizes.empty()) {
        std::uint32_t extra = total - sum;
        std::vector<std::size_t> mins;
        for (std::size_t i = 0; i < constraints.size(); ++i)
            if (std::holds_alternative<Min>(constraints[i])) mins.push_back(i);
        if (mins.empty()) {
            sizes.back() += extra;
        } else {
            auto share = static_cast<std::uint32_t>(extra / mins.size());
            auto rest = static_cast<std::uint32_t>(extra % mins.size());
            for (std::size_t k = 0; k < mins.size(); ++k)
                sizes[mins[k]] += share + (k < rest ? 1 : 0);
        }
    } else if (sum > total) {
        std::uint32_t deficit = sum - total;
        shrink(sizes, constraints, deficit, is_flexible);
        shrink(sizes, constraints, deficit, [](const Constraint&) { return true; });
    }

    std::vector<term::Rect> out;
    out.reserve(sizes.size());
    std::uint32_t pos = vertical ? inner.y : inner.x;
    for (std::uint32_t size : sizes) {
        auto p = static_cast<std::uint16_t>(pos);
        auto s = static_cast<std::uint16_t>(size);
        out.push_back(vertical ? term::Rect{inner.x, p, inner.width, s}
                               : term::Rect{p, inner.y, s, inner.height});
        pos += size;
    }
    return out;
}

}  // namespace hostlark::widgets
