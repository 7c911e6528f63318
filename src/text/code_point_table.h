#pragma once

#include <cstdint>

namespace hostlark {

// The classes of Unicode's grapheme cluster boundary rules (UAX #29), Extended_Pictographic
// among them, as utf8proc assigns them.
enum class GraphemeClass : std::uint8_t {
    Other,
    CR,
    LF,
    Control,
    Extend,
    L,
    V,
    T,
    LV,
    LVT,
    RegionalIndicator,
    SpacingMark,
    Prepend,
    ZWJ,
    ExtendedPictographic,
};

// What the text module knows of one code point, from the table generated from utf8proc at
// build time (tools/unicode_table.cpp): its width as code_point_width gives it and its grapheme
// cluster break class. An invalid code point (negative, or past U+10FFFF) is a control: -1
// and Control.
struct CodePointProperties {
    int width = 1;
    GraphemeClass grapheme_class = GraphemeClass::Other;
};
CodePointProperties code_point_properties(std::int32_t code_point);

}  // namespace hostlark
