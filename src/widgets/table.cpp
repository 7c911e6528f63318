/*
 * Draws a table as rows one line high. render clips the area to the buffer, puts the header on its
 * top line, asks window which rows fit and hands each one to render_row. window also writes the
 * scroll offset back to the caller's state, so a state kept between draws scrolls only as far as
 * the selection needs.
 */
#include "widgets/table.h"

#include <algorithm>

namespace hostlark::widgets {

void Table::render_row(const Row& row, term::Rect row_area, term::Buffer& buf) const {
    buf.set_style(row_area, row.style);
    if (row.spans) {
        if (!row.cells.empty()) row.cells.front().render(row_area, buf);
        return;
    }
    // x has 32 bits because adding a wide column could carry a 16-bit position past 65535 and back
    // to the left edge.
    std::uint32_t x = row_area.x;
    for (std::size_t col = 0; col < widths.size() && col < row.cells.size(); ++col) {
        if (x >= row_area.right()) break;
        auto width =
            static_cast<std::uint16_t>(std::min<std::uint32_t>(widths[col], row_area.right() - x));
        row.cells[col].render(term::Rect{static_cast<std::uint16_t>(x), row_area.y, width, 1}, buf);
        x += std::uint32_t{widths[col]} + COLUMN_SPACING;
    }
}

Table::Window Table::window(term::Rect area, std::size_t count, TableState& state) const {
    const std::size_t visible = header && area.height > 0 ? area.height - 1u : area.height;
    std::size_t offset = std::min(state.offset, count == 0 ? 0 : count - 1);
    if (state.selected && count > 0 && visible > 0) {
        std::size_t selected = std::min(*state.selected, count - 1);
        if (selected < offset) offset = selected;
        // With 10 visible rows, offset 0 and row 12 selected, the offset becomes 3 and rows 3 to
        // 12 show.
        if (selected >= offset + visible) offset = selected + 1 - visible;
    }
    state.offset = offset;
    return Window{offset, std::min(count, offset + visible)};
}

void Table::render(term::Rect area, term::Buffer& buf, TableState& state) const {
    area = area.intersection(buf.area());
    if (area.empty()) return;

    term::Rect rows_area = area;
    if (header) {
        render_row(*header, term::Rect{area.x, area.y, area.width, 1}, buf);
        rows_area.y = static_cast<std::uint16_t>(rows_area.y + 1);
        rows_area.height = static_cast<std::uint16_t>(rows_area.height - 1);
    }

    // window takes the header line off the height itself, so it must get the whole area, not
    // rows_area.
    const Window shown = window(area, rows.size(), state);
    for (std::size_t i = shown.first; i < shown.last; ++i) {
        auto y = static_cast<std::uint16_t>(rows_area.y + (i - shown.first));
        render_row(rows[i], term::Rect{rows_area.x, y, rows_area.width, 1}, buf);
    }
}

}  // namespace hostlark::widgets
