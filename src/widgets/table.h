#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "term/buffer.h"
#include "widgets/text.h"

namespace hostlark::widgets {

// Where a table's selection is and which row it shows first. The table moves `offset` while
// drawing so that the selected row stays visible.
struct TableState {
    std::optional<std::size_t> selected;  // position in the rows, header rows counted
    std::size_t offset = 0;               // first visible row
    friend bool operator==(const TableState&, const TableState&) = default;
};

// One table row, one line high. `style` covers the whole width of the table; the cells'
// own colours are drawn over it.
struct Row {
    std::vector<Line> cells;
    term::Style style;
    // The first cell takes the whole row, over every column and the gaps between them: for a
    // line that belongs to no column.
    bool spans = false;
};

// Columns of fixed widths separated by one blank column; whatever passes the right edge of
// the area is cut off. No selection symbol or style of its own: rows carry their highlight.
struct Table {
    std::vector<std::uint16_t> widths;
    std::optional<Row> header;
    // A long list need not build the rows it cannot show: it asks `window` which ones those
    // are, builds only them and renders them with a fresh state.
    std::vector<Row> rows;

    static constexpr std::uint16_t COLUMN_SPACING = 1;

    // Positions [first, last) of the rows shown.
    struct Window {
        std::size_t first = 0;
        std::size_t last = 0;
    };
    // Which of `count` rows `render` shows in `area`; moves state.offset as `render` does.
    Window window(term::Rect area, std::size_t count, TableState& state) const;

    // Moves state.offset so that the row at state.selected (when set) is visible.
    void render(term::Rect area, term::Buffer& buf, TableState& state) const;

  private:
    void render_row(const Row& row, term::Rect row_area, term::Buffer& buf) const;
};

}  // namespace hostlark::widgets
