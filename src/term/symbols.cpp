#include "term/symbols.h"

#include "term/buffer.h"
#include "text/utf8.h"

namespace hostlark::term {

int symbol_columns(std::string_view symbol) {
    if (symbol.size() == 1) {
        auto b = static_cast<unsigned char>(symbol[0]);
        return b >= 0x20 && b < 0x7F ? 1 : -1;
    }
    int columns = -1;
    for (std::size_t pos = 0; pos < symbol.size();) {
        const DecodedChar c = decode_utf8(symbol, pos);
        const int w = code_point_width(c.code_point);
        if (w < 0 || (pos == 0) != (w > 0)) return -1;
        if (pos == 0) columns = w;
        pos += c.length;
    }
    return columns;
}

bool is_wide_symbol(std::string_view symbol) {
    if (symbol.size() == 1) return false;
    return text_width(symbol) >= 2;
}

}  // namespace hostlark::term
