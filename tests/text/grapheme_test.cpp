// How text falls into terminal cells: one cluster a cell, of the columns the cluster takes.
// (Where the clusters end is held to utf8proc in utf8proc_posix_test.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "text/grapheme.h"

namespace hostlark {
namespace {

const std::string WOMAN = "\xF0\x9F\x91\xA9";   // 👩, two columns
const std::string ZWJ = "\xE2\x80\x8D";         // zero-width joiner
const std::string LAPTOP = "\xF0\x9F\x92\xBB";  // 💻, two columns
const std::string RI_D = "\xF0\x9F\x87\xA9";    // regional indicators D, E, F: one column each
const std::string RI_E = "\xF0\x9F\x87\xAA";
const std::string RI_F = "\xF0\x9F\x87\xAB";
const std::string HEART = "\xE2\x9D\xA4";  // ❤, one column, Extended_Pictographic
const std::string VS16 = "\xEF\xB8\x8F";
const std::string ACUTE = "\xCC\x81";
const std::string TONE = "\xF0\x9F\x8F\xBD";  // emoji modifier, two columns, Extend
const std::string THUMB = "\xF0\x9F\x91\x8D";
const std::string HANGUL_L = "\xE1\x84\x80";        // two columns
const std::string HANGUL_V = "\xE1\x85\xA1";        // one column alone
const std::string HANGUL_T = "\xE1\x86\xA8";        // one column alone
const std::string KA = "\xE0\xA4\x95";              // Devanagari KA
const std::string SIGN_I = "\xE0\xA4\xBF";          // a spacing mark after it
const std::string ARABIC_NUMBER_SIGN = "\xD8\x80";  // prepend, zero width
const std::string ZWSP = "\xE2\x80\x8B";            // a control by the rules, zero width
const std::string ZHONG = "\xE4\xB8\xAD";

std::vector<std::pair<std::string, int>> cells(const std::string& text) {
    std::vector<std::pair<std::string, int>> out;
    for (std::size_t pos = 0; pos < text.size();) {
        const Grapheme g = next_grapheme(text, pos);
        out.emplace_back(text.substr(pos, g.length), g.width);
        pos += g.length;
    }
    return out;
}

TEST(Grapheme, EachClusterTakesTheColumnsItIsDrawnIn) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<std::string, int>> cells;
    };
    const std::vector<Case> cases = {
        {"ascii", "ab", {{"a", 1}, {"b", 1}}},
        {"zwj sequence", WOMAN + ZWJ + LAPTOP + "x", {{WOMAN + ZWJ + LAPTOP, 2}, {"x", 1}}},
        {"a zwj after no pictograph joins nothing",
         "a" + ZWJ + LAPTOP,
         {{"a" + ZWJ, 1}, {LAPTOP, 2}}},
        {"flag", RI_D + RI_E, {{RI_D + RI_E, 2}}},
        {"three regional indicators", RI_D + RI_E + RI_F, {{RI_D + RI_E, 2}, {RI_F, 1}}},
        {"vs16 makes a narrow pictograph wide", HEART + VS16 + "x", {{HEART + VS16, 2}, {"x", 1}}},
        {"vs16 after a letter does not", "a" + VS16, {{"a" + VS16, 1}}},
        {"emoji modifier", THUMB + TONE, {{THUMB + TONE, 2}}},
        {"combining mark keeps the base's width",
         "e" + ACUTE + ZHONG + ACUTE,
         {{"e" + ACUTE, 1}, {ZHONG + ACUTE, 2}}},
        {"hangul L V T is one syllable",
         HANGUL_L + HANGUL_V + HANGUL_T,
         {{HANGUL_L + HANGUL_V + HANGUL_T, 2}}},
        {"spacing mark", KA + SIGN_I + "x", {{KA + SIGN_I, 1}, {"x", 1}}},
        {"prepend joins what follows",
         ARABIC_NUMBER_SIGN + "1x",
         {{ARABIC_NUMBER_SIGN + "1", 1}, {"x", 1}}},
        {"zero-width clusters", ACUTE + "a" + ZWSP, {{ACUTE, 0}, {"a", 1}, {ZWSP, 0}}},
        {"controls stand alone, CR LF too",
         "a\r\n\x7F\xC2\x85",
         {{"a", 1}, {"\r", -1}, {"\n", -1}, {"\x7F", -1}, {"\xC2\x85", -1}}},
        {"a mark after a control starts a cluster", "\t" + ACUTE, {{"\t", -1}, {ACUTE, 0}}},
        {"invalid bytes stand alone",
         "e\xCC\xFF" + ACUTE,
         {{"e", 1}, {"\xCC", -1}, {"\xFF", -1}, {ACUTE, 0}}},
        {"a cluster cut short at the end", WOMAN + ZWJ, {{WOMAN + ZWJ, 2}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cells(c.text), c.cells) << c.name;
}

TEST(Grapheme, NextBoundaryEndsTheClusterAtAnyStart) {
    const std::string text = "x" + WOMAN + ZWJ + LAPTOP + "\r\n" + RI_D + RI_E + RI_F;
    std::vector<std::size_t> ends;
    for (std::size_t pos = 0; pos < text.size(); pos = next_grapheme_boundary(text, pos))
        ends.push_back(next_grapheme_boundary(text, pos));
    const std::size_t emoji = 1 + WOMAN.size() + ZWJ.size() + LAPTOP.size();
    EXPECT_EQ(ends, (std::vector<std::size_t>{1, emoji, emoji + 2, emoji + 10, text.size()}));
    // Started inside a sequence, the rules see only what follows: the ZWJ has no pictograph
    // before it to join to the next.
    EXPECT_EQ(next_grapheme_boundary(text, 1 + WOMAN.size()), 1 + WOMAN.size() + ZWJ.size());
    EXPECT_EQ(next_grapheme_boundary(text, text.size()), text.size());
}

TEST(Grapheme, ContinuesClusterTellsWhetherTwoPiecesWouldJoin) {
    struct Case {
        std::string before, after;
        bool joins;
    };
    const std::vector<Case> cases = {
        {"a", "b", false},
        {"\r", "\n", true},
        {"a", ACUTE, true},
        {"a", SIGN_I, true},
        {"", ACUTE, false},
        {"a", "", false},
        {WOMAN + ZWJ, LAPTOP, true},
        {WOMAN + TONE + ZWJ, LAPTOP, true},
        {"a" + ZWJ, LAPTOP, false},
        {RI_D, RI_E, true},
        {RI_D + RI_E, RI_F, false},
        {RI_F + RI_D + RI_E, RI_F, true},  // the last indicator of an odd run pairs
        {ARABIC_NUMBER_SIGN, "x", true},
        {ARABIC_NUMBER_SIGN, "\t", false},
        {HANGUL_L, HANGUL_V, true},
        {ZHONG, ZHONG, false},
        {"\xFF", ACUTE, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(continues_cluster(c.before, c.after), c.joins) << c.before << "|" << c.after;
}

}  // namespace
}  // namespace hostlark
