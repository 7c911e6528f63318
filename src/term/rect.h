/*
 * Rectangles in 16-bit screen cells, with the geometry to shrink, intersect and hit-test them;
 * right and bottom are exclusive edges, so neighbours share an edge but no cell.
 */
#pragma once

#include <algorithm>
#include <cstdint>

namespace hostlark::term {

struct Margin {
    std::uint16_t horizontal = 0;
    std::uint16_t vertical = 0;
};

struct Rect {
    std::uint16_t x = 0, y = 0, width = 0, height = 0;

    bool empty() const { return width == 0 || height == 0; }
    // Widened before multiplying: 65535 * 65535 would overflow a 32-bit int but fits in 32
    // unsigned bits.
    std::uint32_t area() const { return std::uint32_t{width} * height; }
    std::uint16_t left() const { return x; }
    std::uint16_t top() const { return y; }
    std::uint16_t right() const { return static_cast<std::uint16_t>(x + width); }
    std::uint16_t bottom() const { return static_cast<std::uint16_t>(y + height); }

    Rect inner(Margin m) const {
        // Checked first, since the subtraction below would wrap: width 10 with margin 3 leaves 4,
        // but width 5 gives an empty rectangle.
        if (width < 2 * m.horizontal || height < 2 * m.vertical) return Rect{x, y, 0, 0};
        return Rect{static_cast<std::uint16_t>(x + m.horizontal),
                    static_cast<std::uint16_t>(y + m.vertical),
                    static_cast<std::uint16_t>(width - 2 * m.horizontal),
                    static_cast<std::uint16_t>(height - 2 * m.vertical)};
    }
    Rect intersection(const Rect& o) const {
        std::uint16_t l = std::max(x, o.x), t = std::max(y, o.y);
        std::uint16_t r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
        // Rectangles that merely touch have r == l and count as disjoint.
        if (r <= l || b <= t) return Rect{l, t, 0, 0};
        return Rect{l, t, static_cast<std::uint16_t>(r - l), static_cast<std::uint16_t>(b - t)};
    }
    bool contains(std::uint16_t px, std::uint16_t py) const {
        return px >= x && px < right() && py >= y && py < bottom();
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace hostlark::term
