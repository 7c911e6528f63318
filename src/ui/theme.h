#pragma once

#include <string_view>
#include <vector>

#include "model/records.h"

namespace hostlark {

// "#rrggbb" (leading "#" dropped, hex digits in either case) to a colour. Only the built-in
// palettes are parsed; a malformed text is a programming error and stops the program.
Rgb parse_hex_colour(std::string_view text);

// The four palettes in their fixed order: btop, dracula, nord, gruvbox-dark.
std::vector<Theme> build_themes();

}  // namespace hostlark
