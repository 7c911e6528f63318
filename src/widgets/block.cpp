/*
 * Draws a panel in layers: background, edges, corners, then title. Each covers part of what came
 * before, so the order matters.
 */
#include "widgets/block.h"

namespace hostlark::widgets {

void Block::render(term::Rect area, term::Buffer& buf) const {
    area = area.intersection(buf.area());
    // An empty area has no last cell: at x 0 and width 0, right() - 1 would wrap to 65535.
    if (area.empty()) return;
    if (background) buf.set_style(area, term::bg(*background));

    const std::uint16_t last_x = static_cast<std::uint16_t>(area.right() - 1);
    const std::uint16_t last_y = static_cast<std::uint16_t>(area.bottom() - 1);
    buf.fill(term::Rect{area.x, area.y, area.width, 1}, "─", border_style);
    buf.fill(term::Rect{area.x, last_y, area.width, 1}, "─", border_style);
    buf.fill(term::Rect{area.x, area.y, 1, area.height}, "│", border_style);
    buf.fill(term::Rect{last_x, area.y, 1, area.height}, "│", border_style);
    buf.set_string(area.x, area.y, "╭", border_style);
    buf.set_string(last_x, area.y, "╮", border_style);
    // In a panel one row high last_y equals area.y, so the bottom corners replace the top ones.
    buf.set_string(area.x, last_y, "╰", border_style);
    buf.set_string(last_x, last_y, "╯", border_style);

    // The corners keep their cells: a width of 10 leaves 8 for the title, a width of 2 none.
    if (title && area.width > 2) {
        term::Rect title_area{static_cast<std::uint16_t>(area.x + 1), area.y,
                              static_cast<std::uint16_t>(area.width - 2), 1};
        title->render(title_area, buf);
    }
}

}  // namespace hostlark::widgets
