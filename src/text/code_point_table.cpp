#include "text/code_point_table.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace hostlark {
namespace {

struct PropertyRange {
    std::int32_t first;
    std::int32_t last;
    int width;
    GraphemeClass grapheme_class;
};

// Every code point whose width is not 1 or whose class is not Other, the Hangul syllables
// excepted, in ascending order.
constexpr PropertyRange PROPERTY_RANGES[] = {
#include "unicode_table.inc"
};
constexpr std::size_t RANGE_COUNT = std::size(PROPERTY_RANGES);

constexpr bool ascending_and_apart() {
    for (std::size_t i = 0; i < RANGE_COUNT; ++i) {
        if (PROPERTY_RANGES[i].first > PROPERTY_RANGES[i].last) return false;
        if (i > 0 && PROPERTY_RANGES[i].first <= PROPERTY_RANGES[i - 1].last) return false;
    }
    return true;
}
static_assert(ascending_and_apart(), "the Unicode table's ranges overlap or are out of order");

// Where each block of 256 code points starts among the ranges (the first that ends in it or
// after it), made at compile time: a look-up then searches only the few ranges that meet one
// block, which matters for text that is measured and segmented a code point at a time.
constexpr std::size_t BLOCK_BITS = 8;
constexpr std::size_t BLOCKS = std::size_t{0x110000} >> BLOCK_BITS;
static_assert(RANGE_COUNT < UINT16_MAX, "the index holds range numbers in 16 bits");
struct BlockIndex {
    std::uint16_t starts[BLOCKS + 1]{};
};
constexpr BlockIndex make_block_index() {
    BlockIndex index;
    std::size_t r = 0;
    for (std::size_t block = 0; block <= BLOCKS; ++block) {
        const auto block_first = static_cast<std::int32_t>(block << BLOCK_BITS);
        while (r < RANGE_COUNT && PROPERTY_RANGES[r].last < block_first)
            ++r;
        index.starts[block] = static_cast<std::uint16_t>(r);
    }
    return index;
}
constexpr BlockIndex BLOCK_INDEX = make_block_index();

// The range that holds `cp` (0 to U+10FFFF), or none.
const PropertyRange* find_range(std::int32_t cp) {
    const auto block = static_cast<std::size_t>(cp) >> BLOCK_BITS;
    // Only the ranges from the block's first up to the next block's first (which may start
    // in this one) can hold a code point of the block.
    const PropertyRange* first = PROPERTY_RANGES + BLOCK_INDEX.starts[block];
    const PropertyRange* last =
        PROPERTY_RANGES + std::min<std::size_t>(BLOCK_INDEX.starts[block + 1] + 1u, RANGE_COUNT);
    const PropertyRange* after = std::upper_bound(
        first, last, cp, [](std::int32_t c, const PropertyRange& r) { return c < r.first; });
    if (after == first) return nullptr;
    const PropertyRange* range = after - 1;
    return cp <= range->last ? range : nullptr;
}

// Below the combining marks every printable code point is one column wide and of class Other
// but for three, so that Latin text needs no search.
constexpr std::int32_t FIRST_COMBINING = 0x300;
constexpr bool is_latin_exception(std::int32_t cp) {
    return cp == 0xA9 || cp == 0xAD || cp == 0xAE;  // ©, soft hyphen, ®
}
constexpr bool only_exceptions_below_combining() {
    for (const PropertyRange& r : PROPERTY_RANGES)
        if (r.last >= 0xA0 && r.first < FIRST_COMBINING &&
            (r.first != r.last || !is_latin_exception(r.first)))
            return false;
    return true;
}
static_assert(only_exceptions_below_combining(),
              "a code point below U+0300 has properties the fast path does not expect");

// The precomposed Hangul syllables, two columns each: every 28th one, starting with the first,
// is a leading consonant with a vowel (LV); the others add a trailing consonant (LVT).
constexpr std::int32_t HANGUL_FIRST = 0xAC00;
constexpr std::int32_t HANGUL_LAST = 0xD7A3;
constexpr std::int32_t HANGUL_TRAILING_COUNT = 28;

}  // namespace

CodePointProperties code_point_properties(std::int32_t cp) {
    using C = GraphemeClass;
    if (cp >= 0x20 && cp < 0x7F) return {1, C::Other};
    if (cp < 0 || cp > 0x10FFFF) return {-1, C::Control};
    // Control characters have no place on a screen as they are: they are drawn as U+FFFD.
    if (cp < 0xA0) return {-1, cp == '\r' ? C::CR : cp == '\n' ? C::LF : C::Control};
    if (cp < FIRST_COMBINING && !is_latin_exception(cp)) return {1, C::Other};
    if (cp >= HANGUL_FIRST && cp <= HANGUL_LAST)
        return {2, (cp - HANGUL_FIRST) % HANGUL_TRAILING_COUNT == 0 ? C::LV : C::LVT};
    const PropertyRange* range = find_range(cp);
    if (!range) return {};
    return {range->width, range->grapheme_class};
}

}  // namespace hostlark
