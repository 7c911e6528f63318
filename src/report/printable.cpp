/*
 * Cleans outside text for a terminal and measures the columns it takes there. Each is a separate
 * walk over the bytes, so a table cell is cleaned first and the result measured.
 */
#include "report/printable.h"

#include "text/grapheme.h"
#include "text/utf8.h"

namespace hostlark::report {

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const DecodedChar c = decode_utf8(text, pos);
        if (c.code_point < 0 || code_point_width(c.code_point) < 0)
            append_utf8(out, 0xFFFD);
        else
            out.append(text.substr(pos, c.length));
        // Both branches advance by the decoded length, so each decoded piece yields its own bytes
        // or one U+FFFD.
        pos += c.length;
    }
    return out;
}

std::size_t display_width(std::string_view text) {
    std::size_t width = 0;
    GraphemeReader reader(text);
    for (std::size_t pos = 0; pos < text.size();) {
        const Grapheme g = reader.at(pos);
        // A control character would be drawn as one replacement character.
        width += g.width < 0 ? 1 : static_cast<std::size_t>(g.width);
        pos += g.length;
    }
    return width;
}

}  // namespace hostlark::report
