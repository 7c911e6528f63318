// The text module decodes UTF-8, measures widths and finds grapheme clusters without utf8proc
// at run time (its tables are generated from utf8proc at build time). These tests hold all
// three to utf8proc itself.
#include <utf8proc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "text/grapheme.h"
#include "text/utf8.h"

namespace hostlark {
namespace {

TEST(Utf8proc, WidthOfEveryCodePointAgrees) {
    int mismatches = 0;
    for (std::int32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        const bool control = cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0);
        const int expected = control ? -1 : utf8proc_charwidth(cp);
        if (code_point_width(cp) != expected && ++mismatches <= 10)
            ADD_FAILURE() << std::hex << "U+" << cp << ": " << code_point_width(cp)
                          << " instead of " << expected;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(code_point_width(0x110000), -1);
    EXPECT_EQ(code_point_width(-1), -1);
}

// Every lead byte followed by every pair of bytes, plus a fourth byte from each interesting
// class, cut at every length: the decoder accepts and refuses exactly what utf8proc does.
TEST(Utf8proc, DecoderAgreesOnEverySequence) {
    const unsigned char fourth_bytes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F,
                                          0xA0, 0xBF, 0xC0, 0xE0, 0xF4, 0xFF};
    int mismatches = 0;
    std::string bytes(4, '\0');
    for (int lead = 0; lead < 256; ++lead) {
        for (int second = 0; second < 256; ++second) {
            for (int third = 0; third < 256; ++third) {
                for (unsigned char fourth : fourth_bytes) {
                    bytes[0] = static_cast<char>(lead);
                    bytes[1] = static_cast<char>(second);
                    bytes[2] = static_cast<char>(third);
                    bytes[3] = static_cast<char>(fourth);
                    for (std::size_t len = 1; len <= 4; ++len) {
                        utf8proc_int32_t cp = -1;
                        auto n = utf8proc_iterate(
                            reinterpret_cast<const utf8proc_uint8_t*>(bytes.data()),
                            static_cast<utf8proc_ssize_t>(len), &cp);
                        const DecodedChar expected =
                            n > 0 ? DecodedChar{cp, static_cast<std::size_t>(n)} : DecodedChar{};
                        const DecodedChar got = decode_utf8(std::string_view(bytes.data(), len), 0);
                        if ((got.code_point != expected.code_point ||
                             got.length != expected.length) &&
                            ++mismatches <= 10)
                            ADD_FAILURE() << std::hex << lead << " " << second << " " << third
                                          << " " << int(fourth) << " cut at " << len;
                    }
                    if (lead < 0xF0) break;  // the fourth byte matters only after F0 to F4
                }
                if (lead < 0xE0) break;  // the third byte matters only after E0 to F4
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// utf8proc's boundclass of each of the text module's classes.
int boundclass_of(GraphemeClass c) {
    switch (c) {
        case GraphemeClass::Other:
            return UTF8PROC_BOUNDCLASS_OTHER;
        case GraphemeClass::CR:
            return UTF8PROC_BOUNDCLASS_CR;
        case GraphemeClass::LF:
            return UTF8PROC_BOUNDCLASS_LF;
        case GraphemeClass::Control:
            return UTF8PROC_BOUNDCLASS_CONTROL;
        case GraphemeClass::Extend:
            return UTF8PROC_BOUNDCLASS_EXTEND;
        case GraphemeClass::L:
            return UTF8PROC_BOUNDCLASS_L;
        case GraphemeClass::V:
            return UTF8PROC_BOUNDCLASS_V;
        case GraphemeClass::T:
            return UTF8PROC_BOUNDCLASS_T;
        case GraphemeClass::LV:
            return UTF8PROC_BOUNDCLASS_LV;
        case GraphemeClass::LVT:
            return UTF8PROC_BOUNDCLASS_LVT;
        case GraphemeClass::RegionalIndicator:
            return UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR;
        case GraphemeClass::SpacingMark:
            return UTF8PROC_BOUNDCLASS_SPACINGMARK;
        case GraphemeClass::Prepend:
            return UTF8PROC_BOUNDCLASS_PREPEND;
        case GraphemeClass::ZWJ:
            return UTF8PROC_BOUNDCLASS_ZWJ;
        case GraphemeClass::ExtendedPictographic:
            return UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC;
    }
    return -1;
}

TEST(Utf8proc, GraphemeClassOfEveryCodePointAgrees) {
    int mismatches = 0;
    for (std::int32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        const int expected = utf8proc_get_property(cp)->boundclass;
        const int got = boundclass_of(grapheme_class(cp));
        if (got != expected && ++mismatches <= 10)
            ADD_FAILURE() << std::hex << "U+" << cp << ": " << std::dec << got << " instead of "
                          << expected;
    }
    EXPECT_EQ(mismatches, 0);
}

std::string utf8(const std::vector<std::int32_t>& code_points) {
    std::string out;
    for (std::int32_t cp : code_points)
        append_utf8(out, cp);
    return out;
}

std::string hex(const std::vector<std::int32_t>& code_points) {
    std::string out;
    char buf[16];
    for (std::int32_t cp : code_points) {
        std::snprintf(buf, sizeof buf, "%sU+%04X", out.empty() ? "" : " ", cp);
        out += buf;
    }
    return out;
}

// The indices of the code points a cluster starts at, the first excepted, by utf8proc.
std::vector<std::size_t> utf8proc_boundaries(const std::vector<std::int32_t>& cps) {
    std::vector<std::size_t> out;
    utf8proc_int32_t state = 0;
    for (std::size_t i = 1; i < cps.size(); ++i)
        if (utf8proc_grapheme_break_stateful(cps[i - 1], cps[i], &state)) out.push_back(i);
    return out;
}

// The same by the text module, fed one code point at a time.
std::vector<std::size_t> breaker_boundaries(const std::vector<std::int32_t>& cps) {
    std::vector<std::size_t> out;
    GraphemeBreaker breaker;
    for (std::size_t i = 0; i < cps.size(); ++i)
        if (breaker.breaks_before(cps[i]) && i > 0) out.push_back(i);
    return out;
}

// The same by the text module over the UTF-8 text, as code point indices.
std::vector<std::size_t> text_boundaries(const std::vector<std::int32_t>& cps) {
    const std::string text = utf8(cps);
    std::vector<std::size_t> starts;  // byte offset of each code point
    for (std::size_t pos = 0; pos < text.size(); pos += decode_utf8(text, pos).length)
        starts.push_back(pos);
    std::vector<std::size_t> out;
    for (std::size_t pos = next_grapheme_boundary(text, 0); pos < text.size();
         pos = next_grapheme_boundary(text, pos))
        out.push_back(static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), pos) -
                                               starts.begin()));
    return out;
}

// Checks one sequence both ways; false (and a failure, for the first few) when they differ.
bool segments_as_utf8proc(const std::vector<std::int32_t>& cps, int& mismatches) {
    const auto expected = utf8proc_boundaries(cps);
    const bool same = breaker_boundaries(cps) == expected && text_boundaries(cps) == expected;
    if (!same && ++mismatches <= 10) ADD_FAILURE() << hex(cps);
    return same;
}

TEST(Utf8proc, GraphemeBoundariesOfKnownSequencesAgree) {
    const std::vector<std::vector<std::int32_t>> cases = {
        {0x1F469, 0x200D, 0x1F4BB},                   // woman technologist
        {0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467},  // family
        {0x1F469, 0x1F3FD, 0x200D, 0x1F4BB},          // with a skin tone before the ZWJ
        {'a', 0x200D, 0x1F4BB},                       // a ZWJ after no pictograph joins nothing
        {0x200D, 0x1F4BB},
        {0x1F469, 0x200D, 0x200D, 0x1F4BB},
        {0x1F469, 0x200D, 'x'},
        {0x1F1E9, 0x1F1EA},           // a flag
        {0x1F1E9, 0x1F1EA, 0x1F1EB},  // three regional indicators
        {0x1F1E9, 0x1F1EA, 0x1F1EB, 0x1F1F7, 0x1F1E9},
        {0x1F1E9, 0x0301, 0x1F1EA},
        {'e', 0x0301},  // combining marks
        {'e', 0x0301, 0x0302, 'x', 0x0323},
        {0x0301, 'a'},
        {0x1100, 0x1161, 0x11A8},          // Hangul L V T
        {0xAC00, 0x11A8},                  // LV T
        {0xAC01, 0x11A8, 0x11A8},          // LVT T T
        {0x1100, 0xAC00, 0x1100, 0xAC01},  // L LV, L LVT
        {0x1100, 0x1100, 0x1161},
        {0xAC01, 0x1161},  // LVT V breaks
        {0x11A8, 0x1100},
        {'\r', '\n'},  // CR LF
        {'\n', '\r'},
        {'a', '\r', '\n', 'b'},
        {'\r', '\r', '\n', '\n'},
        {'a', 0x01, 0x0301},  // controls
        {0x07, 'b', 0x7F, 0x85, 0x9F},
        {'a', 0x200B, 'b'},  // zero-width space is a control
        {0x00AD, 0x0301},
        {0x0600, 'x'},  // prepend
        {0x0600, 0x0600, 'x'},
        {0x0600, '\n'},
        {0x0600, 0x0301},
        {0x0915, 0x093F},          // spacing marks
        {0x0915, 0x094D, 0x0937},  // an Indic conjunct (GB9c)
        {0x0D4E, 0x0D15},
        {'a', 0x0903, 0x0903, 'b'},
        {0x1F44D, 0x1F3FD},  // emoji modifier
        {0x1F3FD, 0x1F3FD},
        {0x2764, 0xFE0F},  // VS16
        {0x2764, 0xFE0F, 0x200D, 0x1F525},
        {'1', 0xFE0F, 0x20E3},                                            // keycap
        {0x1F3F4, 0xE0067, 0xE0062, 0xE0065, 0xE006E, 0xE0067, 0xE007F},  // tag sequence
        {0xD7A3, 0x11A8, 0xAC00, 0x1161},
    };
    int mismatches = 0;
    for (const auto& cps : cases)
        segments_as_utf8proc(cps, mismatches);
    EXPECT_EQ(mismatches, 0);
}

// Code points of every boundclass, a few of each spread over its members, so that every rule
// meets every class on both sides of it, and in the runs the stateful rules look back over.
TEST(Utf8proc, GraphemeBoundariesOfEveryClassCombinationAgree) {
    std::map<int, std::vector<std::int32_t>> members;
    for (std::int32_t cp = 0; cp <= 0x10FFFF; ++cp)
        if (cp < 0xD800 || cp > 0xDFFF)
            members[utf8proc_get_property(cp)->boundclass].push_back(cp);
    std::vector<std::int32_t> samples, representatives;
    for (const auto& [boundclass, cps] : members) {
        constexpr std::size_t PER_CLASS = 6;
        for (std::size_t k = 0; k < PER_CLASS; ++k) {
            const std::int32_t cp = cps[k * (cps.size() - 1) / (PER_CLASS - 1)];
            if (samples.empty() || samples.back() != cp) samples.push_back(cp);
        }
        representatives.push_back(cps[cps.size() / 2]);
    }
    ASSERT_GE(members.size(), 15u);

    int mismatches = 0;
    std::size_t sequences = 0;
    auto check = [&](const std::vector<std::int32_t>& cps) {
        ++sequences;
        segments_as_utf8proc(cps, mismatches);
    };
    for (std::int32_t a : samples)
        for (std::int32_t b : samples)
            check({a, b});
    const std::size_t n = representatives.size();
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b < n; ++b)
            for (std::size_t c = 0; c < n; ++c)
                for (std::size_t d = 0; d < n; ++d)
                    check({representatives[a], representatives[b], representatives[c],
                           representatives[d]});
    // Longer runs, drawn alike on every run.
    std::mt19937 random(29);
    std::uniform_int_distribution<std::size_t> pick(0, samples.size() - 1);
    for (int k = 0; k < 20000; ++k) {
        std::vector<std::int32_t> cps(3 + k % 10);
        for (auto& cp : cps)
            cp = samples[pick(random)];
        check(cps);
    }
    EXPECT_EQ(mismatches, 0) << "of " << sequences << " sequences";
}

}  // namespace
}  // namespace hostlark
