#pragma once

#include <string_view>

namespace hostlark::term {

// What a cell's symbol does on a terminal, which both finding changes and writing them ask.

// A blank shows only its background.
inline bool is_blank(std::string_view symbol) {
    return symbol.size() == 1 && symbol[0] == ' ';
}

// Columns the terminal moves for `symbol`, or -1 when it is not one printable grapheme cluster
// followed by zero-width ones. Buffer::set_string never stores such a symbol, but a cell
// written directly could; sending it would put the cursor somewhere the writer does not
// expect.
int symbol_columns(std::string_view symbol);

// Whether `symbol` is a character two columns wide, which covers the cell to its right.
bool is_wide_symbol(std::string_view symbol);

}  // namespace hostlark::term
