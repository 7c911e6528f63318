#include "term/changes.h"

#include <string>

#include "term/symbols.h"

namespace hostlark::term {
namespace {

// Symbols are a few bytes: a plain loop beats a call to memcmp, and the diff compares every
// cell of every frame.
bool same_symbol(const std::string& a, const std::string& b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// What a terminal shows: a blank shows only its background, so its foreground and weight do
// not make it look different, and a frame need not rewrite it when only they changed.
bool looks_same(const Cell& a, const Cell& b) {
    if (a.bg != b.bg || !same_symbol(a.symbol, b.symbol)) return false;
    return is_blank(a.symbol) || (a.fg == b.fg && a.bold == b.bold);
}

}  // namespace

bool row_changes(const Buffer& next, const Buffer& base, std::uint16_t y,
                 std::vector<Unit>& units) {
    units.clear();
    const Rect area = next.area();
    // A screen without columns (a terminal may report one) has rows but no cells.
    if (area.width == 0) return false;
    // Most rows of most frames are unchanged: a plain scan finds them.
    const Cell* next_row = &next.cell(area.x, y);
    const Cell* base_row = &base.cell(area.x, y);
    std::uint16_t same = 0;
    while (same < area.width && looks_same(next_row[same], base_row[same]))
        ++same;
    if (same == area.width) return false;
    bool any = false;
    const std::uint16_t right = area.right();
    for (std::uint16_t x = area.x; x < right;) {
        const Cell& cell = next.cell(x, y);
        const bool wide =
            x + 1 < right && next.cell(x + 1, y).symbol.empty() && is_wide_symbol(cell.symbol);
        const bool dirty = !looks_same(cell, base.cell(x, y)) ||
                           (wide && !looks_same(next.cell(x + 1, y), base.cell(x + 1, y)));
        const auto width = static_cast<std::uint16_t>(wide ? 2 : 1);
        units.push_back({x, width, dirty, !wide && is_blank(cell.symbol), &cell});
        any = any || dirty;
        x = static_cast<std::uint16_t>(x + width);
    }
    return any;
}

}  // namespace hostlark::term
