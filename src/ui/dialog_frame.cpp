#include "ui/dialog_frame.h"

#include <algorithm>
#include <array>

#include "ui/segments.h"
#include "widgets/block.h"
#include "widgets/clear.h"
#include "widgets/layout.h"

namespace hostlark::ui {
namespace {

term::Rect middle(term::Rect area, Direction direction, std::uint16_t percent) {
    auto side = static_cast<std::uint16_t>((100 - std::min<std::uint16_t>(percent, 100)) / 2);
    std::array<Constraint, 3> parts{Percentage{side}, Percentage{percent}, Percentage{side}};
    return split(area, direction, parts)[1];
}

}  // namespace

term::Rect centered_rect(std::uint16_t width_percent, std::uint16_t height_percent,
                         term::Rect area) {
    return middle(middle(area, Direction::Vertical, height_percent), Direction::Horizontal,
                  width_percent);
}

term::Rect draw_dialog_frame(term::Buffer& buf, std::uint16_t width_percent,
                             std::uint16_t height_percent, std::string title, Rgb border,
                             const Theme& theme) {
    term::Rect area = centered_rect(width_percent, height_percent, buf.area());
    Clear{}.render(area, buf);
    Line heading = section_title(std::move(title), theme);
    heading.align = Alignment::Center;
    Block{fg(border), rgb(theme.popup_bg), std::move(heading)}.render(area, buf);
    return Block::inner(area);
}

}  // namespace hostlark::ui
