#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/code_point_table.h"
#include "text/utf8.h"

namespace hostlark {

// The class of a code point. An invalid one (-1 for bytes that are no UTF-8, or past
// U+10FFFF) is a Control: a cluster of its own.
GraphemeClass grapheme_class(std::int32_t code_point);

// Finds where extended grapheme clusters end, one code point at a time, by the rules GB3 to
// GB13 of UAX #29 as utf8proc_grapheme_break_stateful applies them. GB9c (Indic conjuncts)
// needs the Indic_Conjunct_Break property, which the utf8proc the table comes from (2.8) does
// not have; the rules then break there, as that utf8proc does.
class GraphemeBreaker {
  public:
    // Whether a cluster boundary lies before `code_point`, which then counts as read. The first
    // code point read always starts a cluster.
    bool breaks_before(std::int32_t code_point);
    // The same for a code point of class `next`.
    bool breaks_before(GraphemeClass next);

  private:
    // Whether the rules allow a boundary between what `state` stands for and a code point of
    // class `next`.
    static bool may_break(std::uint8_t state, GraphemeClass next);

    // The class of the last code point read, or one of the states below. An Extend after an
    // Extended_Pictographic keeps its state (GB11 looks past them), and the second regional
    // indicator of a pair reads as Other, so that a third one starts a new flag (GB12, GB13).
    static constexpr std::uint8_t START = 0xFF;
    static constexpr std::uint8_t PICTOGRAPHIC_ZWJ = 0xFE;  // Extended_Pictographic Extend* ZWJ
    std::uint8_t state_ = START;
};

// Where the extended grapheme cluster that starts at `pos` ends. A byte that is no UTF-8 is a
// cluster of its own.
std::size_t next_grapheme_boundary(std::string_view text, std::size_t pos);

// One cluster as a terminal cell holds it.
struct Grapheme {
    std::size_t length = 1;  // bytes
    // Columns: those of its widest code point, so that combining marks and the vowels and
    // finals of a Hangul syllable add none; 2 for a pair of regional indicators (a flag) and
    // for an Extended_Pictographic code point followed by VS16 or joined to another by ZWJ (an
    // emoji sequence). 0 for a cluster of zero-width code points alone, as after a control
    // character. -1 for a control character (C0, DEL, C1) or an invalid UTF-8 sequence, which
    // is always alone: CR LF, one cluster by the rules, is two here, as each is drawn as a
    // replacement character of its own.
    int width = 1;
};
Grapheme next_grapheme(std::string_view text, std::size_t pos);

// Reads one text a cluster at a time, as next_grapheme does, looking each code point up once:
// the one that ended a cluster is kept for the cluster it starts.
class GraphemeReader {
  public:
    explicit GraphemeReader(std::string_view text) : text_(text) {}
    // The cluster at `pos`. Between calls the caller may step over text on its own.
    Grapheme at(std::size_t pos);

  private:
    std::string_view text_;
    std::size_t ahead_pos_ = std::string_view::npos;  // where `ahead_` starts
    DecodedChar ahead_;
    CodePointProperties ahead_properties_;
};

// Whether `after` would continue the last cluster of `before` were it written right after it;
// false when either is empty. A terminal that joins clusters would draw the two as one.
bool continues_cluster(std::string_view before, std::string_view after);

}  // namespace hostlark
