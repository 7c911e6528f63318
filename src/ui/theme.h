#pragma once

#include <string_view>
#include <vector>

#include "model/records.h"
#include "term/pen.h"

namespace hostlark {

// "#rrggbb" (leading "#" dropped, hex digits in either case) to a colour. Only the built-in
// palettes are parsed; a malformed text is a programming error and stops the program.
Rgb parse_hex_colour(std::string_view text);

// The four palettes in their fixed order: btop, dracula, nord, gruvbox-dark.
std::vector<Theme> build_themes();

// What the frame writer needs of `theme` to draw it in 16 colours or none: each role's ANSI
// colour (a palette of its own for each built-in theme, a plain one for any other), the
// backgrounds that mark something, and the colour of alarms.
term::Palette terminal_palette(const Theme& theme);

}  // namespace hostlark
