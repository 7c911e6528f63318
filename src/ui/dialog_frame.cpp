/*
 * Works out where a dialog goes and draws its frame. A size measured from the title and lines is
 * weighed against a percentage of the screen, each axis on its own, and the resulting rectangle is
 * cleared, bordered and handed back as the room inside. draw_list_dialog runs that whole path and
 * adds scrolling; the steps go in the order needed_size, dialog_rect, draw_dialog_frame.
 */
#include "ui/dialog_frame.h"

#include <algorithm>
#include <array>
#include <string>

#include "ui/segments.h"
#include "widgets/block.h"
#include "widgets/clear.h"
#include "widgets/layout.h"

namespace hostlark::ui {
namespace {

constexpr std::uint16_t BORDERS = 2;

term::Rect middle(term::Rect area, Direction direction, std::uint16_t percent) {
    // Capped so that a percentage over 100 gives sides of 0 rather than a wrapped value; 45 gives
    // sides of 27.
    auto side = static_cast<std::uint16_t>((100 - std::min<std::uint16_t>(percent, 100)) / 2);
    std::array<Constraint, 3> parts{Percentage{side}, Percentage{percent}, Percentage{side}};
    return split(area, direction, parts)[1];
}

// Adds in 32 bits, where 65535 + 2 does not wrap, then caps at 65535.
std::uint16_t add_borders(std::uint32_t inside) {
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(inside + BORDERS, UINT16_MAX));
}

// `share` of the span [start, start + length) unless `needed` is more: then `needed` (at most
// the span) centred in it. Returns the new start and length.
std::pair<std::uint16_t, std::uint16_t> widen(std::uint16_t share_start, std::uint16_t share,
                                              std::uint16_t needed, std::uint16_t start,
                                              std::uint16_t length) {
    if (needed <= share) return {share_start, share};
    // In a span of 80 from 0, a need of 60 starts at 10; a need of 100 is cut to 80 and starts at
    // 0.
    const std::uint16_t size = std::min(needed, length);
    return {static_cast<std::uint16_t>(start + (length - size) / 2), size};
}

}  // namespace

term::Rect centered_rect(std::uint16_t width_percent, std::uint16_t height_percent,
                         term::Rect area) {
    return middle(middle(area, Direction::Vertical, height_percent), Direction::Horizontal,
                  width_percent);
}

DialogSize needed_size(const std::string& title, const std::vector<Line>& lines) {
    // The title is measured as section_title builds it, with default colours because only the
    // width is read.
    std::uint32_t width = section_title(title, Rgb{}, Rgb{}).width();
    for (const Line& line : lines)
        width = std::max<std::uint32_t>(width, line.width());
    return DialogSize{
        add_borders(width),
        add_borders(static_cast<std::uint32_t>(std::min<std::size_t>(lines.size(), UINT16_MAX)))};
}

term::Rect dialog_rect(std::uint16_t width_percent, std::uint16_t height_percent, DialogSize needed,
                       term::Rect screen) {
    const term::Rect share = centered_rect(width_percent, height_percent, screen);
    const auto [x, width] = widen(share.x, share.width, needed.width, screen.x, screen.width);
    const auto [y, height] = widen(share.y, share.height, needed.height, screen.y, screen.height);
    return term::Rect{x, y, width, height};
}

term::Rect draw_dialog_frame(term::Buffer& buf, term::Rect area, std::string title, Rgb border,
                             const Theme& theme) {
    Clear{}.render(area, buf);
    Line heading = section_title(std::move(title), theme);
    heading.align = Alignment::Center;
    Block{fg(border), rgb(theme.popup_bg), std::move(heading)}.render(area, buf);
    return Block::inner(area);
}

std::size_t draw_list_dialog(term::Buffer& buf, const std::string& title,
                             const std::vector<Line>& lines, const Line& hint, std::size_t scroll,
                             std::uint16_t width_percent, std::uint16_t height_percent,
                             const Theme& theme) {
    std::vector<Line> sizing = lines;
    // Counts the hint as one more line, so that its row and width are part of the size asked for.
    sizing.push_back(hint);
    const term::Rect area =
        dialog_rect(width_percent, height_percent, needed_size(title, sizing), buf.area());
    const term::Rect inner = draw_dialog_frame(buf, area, title, theme.border, theme);
    if (inner.height == 0) return 0;

    // The last row is the hint; the lines scroll above it.
    const std::size_t rows = inner.height > 1 ? inner.height - 1u : inner.height;
    const std::size_t most = lines.size() > rows ? lines.size() - rows : 0;
    const std::size_t first = std::min(scroll, most);
    std::vector<Line> shown(
        lines.begin() + static_cast<std::ptrdiff_t>(first),
        lines.begin() + static_cast<std::ptrdiff_t>(std::min(lines.size(), first + rows)));
    render_lines(shown, inner, buf);
    // With a single row inside, that row goes to the lines and the hint is left out.
    if (inner.height > 1) {
        Line foot = hint;
        if (most > 0)
            foot.spans.push_back(Span{"   " + std::to_string(first + 1) + "–" +
                                          std::to_string(first + shown.size()) + " of " +
                                          std::to_string(lines.size()),
                                      fg(theme.text_dim)});
        foot.render(
            term::Rect{inner.x, static_cast<std::uint16_t>(inner.bottom() - 1), inner.width, 1},
            buf);
    }
    // Passes back the capped value: keeping the 99 would make the first steps back up change
    // nothing on screen.
    return first;
}

}  // namespace hostlark::ui
