#include "widgets/layout.h"

#include <algorithm>

namespace hostlark::widgets {
namespace {

bool is_flexible(const Constraint& c) {
    return !std::holds_alternative<Length>(c);
}

std::uint32_t wanted(const Constraint& c, std::uint32_t total) {
    if (const auto* len = std::get_if<Length>(&c)) return len->n;
    if (const auto* min = std::get_if<Min>(&c)) return min->n;
    return (total * std::get<Percentage>(c).p + 50) / 100;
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

    std::vector<std::uint32_t> sizes;
    sizes.reserve(constraints.size());
    std::uint32_t sum = 0;
    for (const auto& c : constraints) {
        sizes.push_back(wanted(c, total));
        sum += sizes.back();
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
