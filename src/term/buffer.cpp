#include "term/buffer.h"

#include <algorithm>

#include "text/grapheme.h"

namespace hostlark::term {
namespace {

constexpr char REPLACEMENT[] = "\xEF\xBF\xBD";

bool is_printable_ascii(char c) {
    return c >= 0x20 && c < 0x7F;
}

// Whether the byte at `pos` is printable ASCII that is a cluster of its own: anything that
// could join it (a combining mark, a ZWJ, a spacing mark) is not ASCII.
bool is_lone_ascii(std::string_view text, std::size_t pos) {
    return is_printable_ascii(text[pos]) &&
           (pos + 1 == text.size() || static_cast<unsigned char>(text[pos + 1]) < 0x80);
}

}  // namespace

std::uint16_t text_width(std::string_view text) {
    // Most text on screen is plain ASCII: one column a byte.
    if (std::all_of(text.begin(), text.end(), is_printable_ascii))
        return static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), UINT16_MAX));
    std::uint32_t width = 0;
    GraphemeReader reader(text);
    for (std::size_t pos = 0; pos < text.size();) {
        if (is_lone_ascii(text, pos)) {
            ++width;
            ++pos;
            continue;
        }
        const Grapheme g = reader.at(pos);
        width += g.width < 0 ? 1 : static_cast<std::uint32_t>(g.width);
        pos += g.length;
    }
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(width, UINT16_MAX));
}

Buffer::Buffer(Rect area) {
    resize(area);
}

void Buffer::resize(Rect area) {
    area_ = area;
    cells_.assign(area.area(), Cell{});
}

void Buffer::reset() {
    for (auto& c : cells_)
        c.reset();
}

void Buffer::reset_area(Rect area) {
    Rect r = area.intersection(area_);
    if (r.empty()) return;
    const auto last = static_cast<std::uint16_t>(r.right() - 1);
    for (std::uint16_t y = r.y; y < r.bottom(); ++y) {
        // Only a wide character cut by an edge loses its half outside, which becomes blank: drawn
        // whole it would cover the edge. One that merely starts right of the area stays whole.
        detach_wide(r.x, y);
        detach_wide(last, y);
        for (std::uint16_t x = r.x; x < r.right(); ++x)
            cells_[index(x, y)].reset();
    }
}

void Buffer::set_style(Rect area, const Style& style) {
    Rect r = area.intersection(area_);
    if (r.empty()) return;
    for (std::uint16_t y = r.y; y < r.bottom(); ++y) {
        Cell* c = &cells_[index(r.x, y)];
        Cell* end = c + r.width;
        if (style.fg)
            for (Cell* p = c; p != end; ++p)
                p->fg = style.fg;
        if (style.bg)
            for (Cell* p = c; p != end; ++p)
                p->bg = style.bg;
        if (style.bold)
            for (Cell* p = c; p != end; ++p)
                p->bold = *style.bold;
    }
}

void Buffer::fill(Rect area, std::string_view symbol, const Style& style) {
    Rect r = area.intersection(area_);
    if (r.empty()) return;
    const Grapheme g = next_grapheme(symbol, 0);
    if (g.length != symbol.size() || g.width != 1) {
        // Not one narrow cluster: the general path knows what to do with it.
        for (std::uint16_t y = r.y; y < r.bottom(); ++y)
            for (std::uint16_t x = r.x; x < r.right(); ++x)
                set_string(x, y, symbol, style, 1);
        return;
    }
    const auto last = static_cast<std::uint16_t>(r.right() - 1);
    for (std::uint16_t y = r.y; y < r.bottom(); ++y) {
        // Every cell inside is overwritten; only a wide character cut by an edge loses a half.
        detach_wide(r.x, y);
        detach_wide(last, y);
        for (std::uint16_t x = r.x; x < r.right(); ++x) {
            Cell& cell = cells_[index(x, y)];
            cell.symbol.assign(symbol);
            cell.apply(style);
        }
    }
}

void Buffer::detach_wide(std::uint16_t x, std::uint16_t y) {
    if (!area_.contains(x, y)) return;
    Cell& c = cells_[index(x, y)];
    if (c.symbol.empty()) {
        // A continuation: the wide character to its left loses its right half.
        if (x > area_.x) cells_[index(x - 1, y)].symbol = " ";
        c.symbol = " ";
    } else if (x + 1 < area_.right() && cells_[index(x + 1, y)].symbol.empty()) {
        cells_[index(x + 1, y)].symbol = " ";
    }
}

std::uint16_t Buffer::set_string(std::uint16_t x, std::uint16_t y, std::string_view text,
                                 const Style& style, std::uint16_t max_width) {
    if (!area_.contains(x, y)) return 0;
    std::uint32_t limit = std::min<std::uint32_t>(max_width, area_.right() - x);
    std::uint32_t used = 0;
    Cell* last = nullptr;
    GraphemeReader reader(text);
    for (std::size_t pos = 0; pos < text.size();) {
        // Most text is printable ASCII, a cluster a byte: only a byte that may start a longer
        // cluster, or is no character, is segmented.
        if (is_lone_ascii(text, pos)) {
            if (used + 1 > limit) break;
            auto cx = static_cast<std::uint16_t>(x + used);
            Cell& c = cells_[index(cx, y)];
            if (c.symbol.empty() ||
                (cx + 1 < area_.right() && cells_[index(cx + 1, y)].symbol.empty()))
                detach_wide(cx, y);
            // In place when the cell holds one byte already, as most do.
            if (c.symbol.size() == 1)
                c.symbol[0] = text[pos];
            else
                c.symbol.assign(1, text[pos]);
            c.apply(style);
            last = &c;
            ++used;
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        const Grapheme g = reader.at(pos);
        pos += g.length;
        if (g.width == 0) {
            if (last) last->symbol.append(text.substr(start, g.length));
            continue;
        }
        const std::uint32_t cols = g.width < 0 ? 1 : static_cast<std::uint32_t>(g.width);
        if (used + cols > limit) break;
        auto cx = static_cast<std::uint16_t>(x + used);
        detach_wide(cx, y);
        if (cols == 2) detach_wide(static_cast<std::uint16_t>(cx + 1), y);
        Cell& c = cells_[index(cx, y)];
        if (g.width < 0)
            c.symbol.assign(REPLACEMENT);
        else
            c.symbol.assign(text.substr(start, g.length));
        c.apply(style);
        if (cols == 2) {
            // The terminal draws both halves in the wide character's colours.
            Cell& cont = cells_[index(static_cast<std::uint16_t>(cx + 1), y)];
            cont = c;
            cont.symbol.clear();
        }
        last = &c;
        used += cols;
    }
    return static_cast<std::uint16_t>(used);
}

std::string Buffer::row_text(std::uint16_t y) const {
    std::string out;
    for (std::uint16_t x = area_.x; x < area_.right(); ++x)
        out += cells_[index(x, y)].symbol;
    return out;
}

}  // namespace hostlark::term
