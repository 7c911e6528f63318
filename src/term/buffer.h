#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "term/rect.h"
#include "term/style.h"

namespace hostlark::term {

// One terminal cell: one grapheme cluster (a character with the marks and joiners that belong to
// it), or none. A double-width cluster sits in its first cell; the cell it covers to
// the right holds an empty symbol and is never written on its own. No colour means the
// terminal's default colour.
struct Cell {
    std::string symbol = " ";
    std::optional<Rgb> fg;
    std::optional<Rgb> bg;
    bool bold = false;

    void apply(const Style& style) {
        if (style.fg) fg = style.fg;
        if (style.bg) bg = style.bg;
        if (style.bold) bold = *style.bold;
    }
    void reset() {
        // Every frame starts from blanks: most symbols are one byte and are overwritten in
        // place rather than through a string assignment.
        if (symbol.size() == 1)
            symbol[0] = ' ';
        else
            symbol.assign(1, ' ');
        fg.reset();
        bg.reset();
        bold = false;
    }
    friend bool operator==(const Cell&, const Cell&) = default;
};

// Columns that `text` takes on the terminal: the sum of its grapheme clusters' widths (see
// next_grapheme in text/grapheme.h), control characters counting as the one-column
// replacement they are drawn as. What set_string uses of its columns.
std::uint16_t text_width(std::string_view text);

class Buffer {
  public:
    Buffer() = default;
    explicit Buffer(Rect area);

    const Rect& area() const { return area_; }
    // Coordinates are absolute (the area may not start at 0,0); callers stay inside area().
    Cell& cell(std::uint16_t x, std::uint16_t y) { return cells_[index(x, y)]; }
    const Cell& cell(std::uint16_t x, std::uint16_t y) const { return cells_[index(x, y)]; }
    const std::vector<Cell>& cells() const { return cells_; }

    // A new size: every cell becomes blank.
    void resize(Rect area);
    void reset();
    // Every cell of `area` (clipped to the buffer) becomes blank with default colours. A wide
    // character that straddles its edge leaves a blank, in its colours, in its outer half.
    void reset_area(Rect area);
    // Patches the style of every cell of `area` (clipped to the buffer).
    void set_style(Rect area, const Style& style);

    // Writes the character `symbol` into every cell of `area` (clipped to the buffer), patching
    // each with `style`, as set_string would cell by cell: a border's run of one character
    // without decoding it again for every cell.
    void fill(Rect area, std::string_view symbol, const Style& style);

    // Writes `text` from (x, y) over at most `max_width` columns, one grapheme cluster a cell,
    // patching each written cell with `style`, and returns the columns used. Text from outside
    // may hold anything: control characters (C0, DEL, C1) and invalid UTF-8 are stored as
    // U+FFFD, each in a cell of its own; a cluster of zero width (a mark after a control
    // character, a zero-width space) goes into the cell before it, if any; a double-width
    // cluster that does not fit ends the text.
    std::uint16_t set_string(std::uint16_t x, std::uint16_t y, std::string_view text,
                             const Style& style, std::uint16_t max_width = UINT16_MAX);

    // The symbols of one row as text (a wide character once), for tests and debugging.
    std::string row_text(std::uint16_t y) const;

  private:
    std::size_t index(std::uint16_t x, std::uint16_t y) const {
        return std::size_t{static_cast<std::uint16_t>(y - area_.y)} * area_.width +
               static_cast<std::uint16_t>(x - area_.x);
    }
    // Makes (x, y) safe to overwrite: a wide character it is part of loses its other half.
    void detach_wide(std::uint16_t x, std::uint16_t y);

    Rect area_;
    std::vector<Cell> cells_;
};

}  // namespace hostlark::term
