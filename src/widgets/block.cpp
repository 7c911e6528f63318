#include "widgets/block.h"

namespace hostlark::widgets {

void Block::render(term::Rect area, term::Buffer& buf) const {
    area = area.intersection(buf.area());
    if (area.empty()) return;
    if (background) buf.set_style(area, term::bg(*background));

    const std::uint16_t last_x = static_cast<std::uint16_t>(area.right() - 1);
    const std::uint16_t last_y = static_cast<std::uint16_t>(area.bottom() - 1);
    for (std::uint16_t x = area.x; x <= last_x; ++x) {
        buf.set_string(x, area.y, "─", border_style);
        buf.set_string(x, last_y, "─", border_style);
    }
    for (std::uint16_t y = area.y; y <= last_y; ++y) {
        buf.set_string(area.x, y, "│", border_style);
        buf.set_string(last_x, y, "│", border_style);
    }
    buf.set_string(area.x, area.y, "╭", border_style);
    buf.set_string(last_x, area.y, "╮", border_style);
    buf.set_string(area.x, last_y, "╰", border_style);
    buf.set_string(last_x, last_y, "╯", border_style);

    if (title && area.width > 2) {
        term::Rect title_area{static_cast<std::uint16_t>(area.x + 1), area.y,
                              static_cast<std::uint16_t>(area.width - 2), 1};
        title->render(title_area, buf);
    }
}

}  // namespace hostlark::widgets
