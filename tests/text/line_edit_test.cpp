// Editing a typed line: the cursor steps over what a cell shows as one character, and each
// edit does what a shell's line editor does with the same key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/line_edit.h"

namespace hostlark {
namespace {

const std::string ACUTE = "\xCC\x81";                         // combining, joins the letter before
const std::string ZHONG = "\xE4\xB8\xAD";                     // 中, two columns
const std::string FLAG = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";  // 🇩🇪, two code points

// A line and its cursor written as one text, the cursor as '|'.
struct Line {
    std::string text;
    std::size_t cursor;
};
Line parse(const std::string& marked) {
    const std::size_t at = marked.find('|');
    return Line{marked.substr(0, at) + marked.substr(at + 1), at};
}
std::string marked(const std::string& text, std::size_t cursor) {
    return text.substr(0, cursor) + "|" + text.substr(cursor);
}

TEST(LineEdit, EachEditMovesAndDeletesWholeCharacters) {
    struct Case {
        std::string before;
        LineEdit edit;
        std::string after;
    };
    const std::vector<Case> cases{
        {"ab" + ZHONG + "|", LineEdit::Left, "ab|" + ZHONG},
        {"ae" + ACUTE + "|", LineEdit::Left, "a|e" + ACUTE},
        {"|" + FLAG + "x", LineEdit::Right, FLAG + "|x"},
        {"|ab", LineEdit::Left, "|ab"},
        {"ab|", LineEdit::Right, "ab|"},
        {"ab|cd", LineEdit::Home, "|abcd"},
        {"ab|cd", LineEdit::End, "abcd|"},
        {"ae" + ACUTE + "|b", LineEdit::DeleteBefore, "a|b"},
        {"|ab", LineEdit::DeleteBefore, "|ab"},
        {"a|" + ZHONG + "b", LineEdit::DeleteAfter, "a|b"},
        {"ab|", LineEdit::DeleteAfter, "ab|"},
        {"ab|cd", LineEdit::KillToStart, "|cd"},
        {"ab|cd", LineEdit::KillToEnd, "ab|"},
        {"foo bar  |", LineEdit::KillWordBefore, "foo |"},
        {"foo ba|r", LineEdit::KillWordBefore, "foo |r"},
        {"/tmp/hosts.csv|", LineEdit::KillWordBefore, "|"},
        {"|foo", LineEdit::KillWordBefore, "|foo"},
        {"foo bar|", LineEdit::WordLeft, "foo |bar"},
        {"foo |bar", LineEdit::WordLeft, "|foo bar"},
        {"|foo bar", LineEdit::WordRight, "foo| bar"},
        {"foo| bar", LineEdit::WordRight, "foo bar|"},
    };
    for (const Case& c : cases) {
        Line line = parse(c.before);
        apply_edit(line.text, line.cursor, c.edit);
        EXPECT_EQ(marked(line.text, line.cursor), c.after)
            << c.before << " edit " << static_cast<int>(c.edit);
    }
}

TEST(LineEdit, ACursorOutsideTheClustersIsTakenToOne) {
    // Past the end: the end, as a form opened on a host's name starts.
    std::string text = "ab" + ZHONG;
    std::size_t cursor = CURSOR_AT_END;
    EXPECT_EQ(cursor_in(text, cursor), text.size());
    apply_edit(text, cursor, LineEdit::Left);
    EXPECT_EQ(marked(text, cursor), "ab|" + ZHONG);

    // Inside a cluster: its start, so that → steps over all of it.
    text = "e" + ACUTE + "x";
    cursor = 2;
    EXPECT_EQ(cursor_in(text, cursor), 0u);
    apply_edit(text, cursor, LineEdit::Right);
    EXPECT_EQ(marked(text, cursor), "e" + ACUTE + "|x");
}

TEST(LineEdit, InsertingPutsTheCursorWhereTheNextCharacterLands) {
    struct Case {
        std::string before;
        std::string piece;
        std::string after;
    };
    const std::vector<Case> cases{
        {"a|c", "b", "ab|c"},
        {"|", ZHONG, ZHONG + "|"},
        {"host|.lan", "-01", "host-01|.lan"},
        {"e|x", ACUTE, "e" + ACUTE + "|x"},
        // A letter typed before a combining mark takes the mark: the cursor goes past both.
        {"|" + ACUTE + "x", "e", "e" + ACUTE + "|x"},
    };
    for (const Case& c : cases) {
        Line line = parse(c.before);
        insert_at_cursor(line.text, line.cursor, c.piece);
        EXPECT_EQ(marked(line.text, line.cursor), c.after) << c.before << " + " << c.piece;
    }
}

}  // namespace
}  // namespace hostlark
