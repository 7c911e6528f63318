/*
 * Splits UTF-8 text into extended grapheme clusters and gives each a width in terminal columns.
 * Code points are decoded one by one and their classes fed to a GraphemeBreaker, whose single byte
 * of state stands for what came before, so it must see them in text order from the start of a
 * cluster. Finding a boundary or testing a join needs just the breaker, while GraphemeReader::at
 * also gathers widths and keeps the code point that ended a cluster for the next call.
 */
#include "text/grapheme.h"

#include <algorithm>
#include <iterator>

namespace hostlark {
namespace {

constexpr std::int32_t VARIATION_SELECTOR_16 = 0xFE0F;  // emoji presentation

// Class values run from 0 to 14, so as states they cannot collide with START (0xFF) or
// PICTOGRAPHIC_ZWJ (0xFE).
constexpr std::uint8_t class_state(GraphemeClass c) {
    return static_cast<std::uint8_t>(c);
}

bool is_control(GraphemeClass c) {
    return c == GraphemeClass::CR || c == GraphemeClass::LF || c == GraphemeClass::Control;
}

}  // namespace

GraphemeClass grapheme_class(std::int32_t cp) {
    return code_point_properties(cp).grapheme_class;
}

// The first rule that matches decides, so the order matters: CR LF must be joined before GB4
// splits after any control, and the control rules must come before GB9, or an Extend would attach
// to a line feed.
bool GraphemeBreaker::may_break(std::uint8_t last, GraphemeClass next) {
    using C = GraphemeClass;
    // PICTOGRAPHIC_ZWJ matches no enumerator, so it passes the class tests on `l` and is compared
    // through `last` for GB11.
    const auto l = static_cast<C>(last);
    if (last == class_state(C::CR) && next == C::LF) return false;  // GB3
    if (is_control(l)) return true;                                 // GB4
    if (is_control(next)) return true;                              // GB5
    switch (l) {
        case C::L:  // GB6
            if (next == C::L || next == C::V || next == C::LV || next == C::LVT) return false;
            break;
        case C::LV:  // GB7
        case C::V:
            if (next == C::V || next == C::T) return false;
            break;
        case C::LVT:  // GB8
        case C::T:
            if (next == C::T) return false;
            break;
        default:
            break;
    }
    if (next == C::Extend || next == C::ZWJ || next == C::SpacingMark) return false;  // GB9, 9a
    if (l == C::Prepend) return false;                                                // GB9b
    if (last == PICTOGRAPHIC_ZWJ && next == C::ExtendedPictographic) return false;    // GB11
    return !(l == C::RegionalIndicator && next == C::RegionalIndicator);              // GB12, 13
}

bool GraphemeBreaker::breaks_before(std::int32_t code_point) {
    return breaks_before(grapheme_class(code_point));
}

bool GraphemeBreaker::breaks_before(GraphemeClass next) {
    using C = GraphemeClass;
    // Decided from the old state, before the branches below overwrite it.
    const bool boundary = state_ == START || may_break(state_, next);
    if (state_ == class_state(C::RegionalIndicator) && next == C::RegionalIndicator) {
        // With three regional indicators in a row, the second joins the first and leaves Other, so
        // the third breaks and opens a new pair.
        state_ = class_state(C::Other);
    } else if (state_ == class_state(C::ExtendedPictographic) && next == C::Extend) {
        // Stays: GB11 joins "Extended_Pictographic Extend* ZWJ" to the next pictograph.
    } else if (state_ == class_state(C::ExtendedPictographic) && next == C::ZWJ) {
        // A ZWJ after anything else is stored as plain ZWJ, and a pictograph following that one
        // starts a new cluster.
        state_ = PICTOGRAPHIC_ZWJ;
    } else {
        state_ = class_state(next);
    }
    return boundary;
}

std::size_t next_grapheme_boundary(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return text.size();
    GraphemeBreaker breaker;
    const DecodedChar first = decode_utf8(text, pos);
    // The result is known to be true; the call only moves the breaker out of START.
    breaker.breaks_before(first.code_point);
    std::size_t end = pos + first.length;
    while (end < text.size()) {
        const DecodedChar c = decode_utf8(text, end);
        if (breaker.breaks_before(c.code_point)) break;
        end += c.length;
    }
    return end;
}

Grapheme next_grapheme(std::string_view text, std::size_t pos) {
    return GraphemeReader(text).at(pos);
}

Grapheme GraphemeReader::at(std::size_t pos) {
    using C = GraphemeClass;
    // Length 0 means the end of the text, so a loop that adds up lengths must stop there by
    // itself.
    if (pos >= text_.size()) return Grapheme{0, 0};
    DecodedChar first = ahead_;
    CodePointProperties first_properties = ahead_properties_;
    // The kept code point is used only when `pos` is exactly where it starts; after a jump the
    // text is decoded again. The initial npos never matches, as positions past the end have
    // already returned. The viewed bytes must not change between calls, or the kept values would
    // be stale.
    if (pos != ahead_pos_) {
        first = decode_utf8(text_, pos);
        first_properties = code_point_properties(first.code_point);
    }
    const auto [first_width, first_class] = first_properties;
    // Returning before the breaker runs is what keeps CR and LF apart here, although GB3 would
    // join them.
    if (first_width < 0) return Grapheme{first.length, -1};
    std::size_t end = pos + first.length;
    // Nearly every cluster is one code point; one followed by ASCII, which extends nothing but
    // a Prepend, needs no more.
    if (end == text_.size() ||
        (static_cast<unsigned char>(text_[end]) < 0x80 && first_class != C::Prepend))
        return Grapheme{first.length, first_width};

    GraphemeBreaker breaker;
    breaker.breaks_before(first_class);
    int widest = first_width;
    int pictographs = first_class == C::ExtendedPictographic;
    int regional_indicators = first_class == C::RegionalIndicator;
    bool emoji_presentation = false;
    while (end < text_.size()) {
        const DecodedChar c = decode_utf8(text_, end);
        const CodePointProperties properties = code_point_properties(c.code_point);
        if (breaker.breaks_before(properties.grapheme_class)) {
            ahead_pos_ = end;
            ahead_ = c;
            ahead_properties_ = properties;
            break;
        }
        // Controls and invalid bytes always break, so every code point here has a width.
        widest = std::max(widest, properties.width);
        if (properties.grapheme_class == C::ExtendedPictographic) ++pictographs;
        if (properties.grapheme_class == C::RegionalIndicator) ++regional_indicators;
        // The selector counts only after a pictograph in the same cluster: U+2764 U+FE0F becomes 2
        // columns wide, while a digit followed by U+FE0F keeps its widest width.
        if (c.code_point == VARIATION_SELECTOR_16 && pictographs > 0) emoji_presentation = true;
        end += c.length;
    }
    // A pictograph can join another only through GB11, after a ZWJ.
    const bool emoji = pictographs > 1 || emoji_presentation || regional_indicators > 1;
    // Widths are not added up: two pictographs joined by a ZWJ take 2 columns, not 4. A lone
    // regional indicator keeps its own width.
    return Grapheme{end - pos, emoji ? 2 : widest};
}

bool continues_cluster(std::string_view before, std::string_view after) {
    if (before.empty() || after.empty()) return false;
    // Printable ASCII after ASCII always starts a cluster (only CR LF joins, and CR is none).
    if (static_cast<unsigned char>(before.back()) < 0x80 &&
        static_cast<unsigned char>(after.front()) < 0x80)
        return before.back() == '\r' && after.front() == '\n';
    GraphemeBreaker breaker;
    // All of `before` is read because its last code point alone may not settle the matter: a
    // regional indicator continues a cluster after one other indicator, but not after a complete
    // pair.
    for (std::size_t pos = 0; pos < before.size();) {
        const DecodedChar c = decode_utf8(before, pos);
        breaker.breaks_before(c.code_point);
        pos += c.length;
    }
    // Only the first code point of `after` matters, since a boundary before it already separates
    // the two texts.
    return !breaker.breaks_before(decode_utf8(after, 0).code_point);
}

}  // namespace hostlark
