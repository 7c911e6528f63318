/*
 * Measures a cell's symbol cluster by cluster, with a shortcut for single bytes.
 */
#include "term/symbols.h"

#include "term/buffer.h"
#include "text/grapheme.h"

namespace hostlark::term {

int symbol_columns(std::string_view symbol) {
    if (symbol.size() == 1) {
        auto b = static_cast<unsigned char>(symbol[0]);
        return b >= 0x20 && b < 0x7F ? 1 : -1;
    }
    int columns = -1;
    for (std::size_t pos = 0; pos < symbol.size();) {
        const Grapheme g = next_grapheme(symbol, pos);
        // The first cluster must take up columns and later ones none, so two letters give -1.
        if (g.width < 0 || (pos == 0) != (g.width > 0)) return -1;
        if (pos == 0) columns = g.width;
        pos += g.length;
    }
    // Still -1 for an empty symbol.
    return columns;
}

bool is_wide_symbol(std::string_view symbol) {
    if (symbol.size() == 1) return false;
    return text_width(symbol) >= 2;
}

}  // namespace hostlark::term
