/*
 * Moves a cursor through a line of UTF-8 text and edits around it, with the cursor a byte offset
 * kept on grapheme cluster boundaries. apply_edit and insert_at_cursor first bring the given
 * cursor onto a boundary, which the helpers rely on, then change the text and settle the cursor
 * again, as an edit can shift where clusters lie. Word moves step by whole clusters and treat a
 * cluster as blank when trim leaves nothing of it.
 */
#include "text/line_edit.h"

#include <algorithm>

#include "text/grapheme.h"
#include "text/utf8.h"

namespace hostlark {
namespace {

// The start of the cluster that holds `pos`, or `pos` when a cluster starts there. Clusters
// are found from the start of the text: a field is short and the rules look backwards.
std::size_t boundary_at_or_before(std::string_view text, std::size_t pos) {
    // `at` stays a boundary no greater than `pos`. With boundaries at 0, 1 and 4, a `pos` of 3
    // gives 1.
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t next = next_grapheme_boundary(text, at);
        if (next > pos) break;
        at = next;
    }
    return std::min(at, pos);
}

// Rounds up instead: with boundaries at 0, 1 and 4, a `pos` of 3 gives 4.
std::size_t boundary_at_or_after(std::string_view text, std::size_t pos) {
    std::size_t at = 0;
    while (at < pos && at < text.size())
        at = next_grapheme_boundary(text, at);
    return std::min(at, text.size());
}

std::size_t previous_boundary(std::string_view text, std::size_t cursor) {
    // The byte before a boundary belongs to the previous cluster, so the start of the cluster
    // holding it is one step back.
    return cursor == 0 ? 0 : boundary_at_or_before(text, cursor - 1);
}

std::size_t next_boundary(std::string_view text, std::size_t cursor) {
    // Counts from `cursor` without a rescan, so `cursor` must already be a cluster start.
    return cursor >= text.size() ? text.size() : next_grapheme_boundary(text, cursor);
}

bool blank_before(std::string_view text, std::size_t pos) {
    // At 0 the slice is empty and reads as blank, so callers must test for 0 first or their loops
    // would never end.
    const std::size_t start = previous_boundary(text, pos);
    return trim(text.substr(start, pos - start)).empty();
}

bool blank_after(std::string_view text, std::size_t pos) {
    return trim(text.substr(pos, next_boundary(text, pos) - pos)).empty();
}

std::size_t word_start_before(std::string_view text, std::size_t cursor) {
    // Blanks go first, then the word: in "ab cd" followed by two spaces, 7 moves to 5 and then to
    // 3.
    while (cursor > 0 && blank_before(text, cursor))
        cursor = previous_boundary(text, cursor);
    while (cursor > 0 && !blank_before(text, cursor))
        cursor = previous_boundary(text, cursor);
    return cursor;
}

std::size_t word_end_after(std::string_view text, std::size_t cursor) {
    // Stops at the end of a word, not at the start of the next: in "ab cd", 2 moves to 3 and then
    // to 5.
    while (cursor < text.size() && blank_after(text, cursor))
        cursor = next_boundary(text, cursor);
    while (cursor < text.size() && !blank_after(text, cursor))
        cursor = next_boundary(text, cursor);
    return cursor;
}

}  // namespace

std::size_t cursor_in(std::string_view text, std::size_t cursor) {
    if (cursor >= text.size()) return text.size();
    return boundary_at_or_before(text, cursor);
}

void apply_edit(std::string& text, std::size_t& cursor, LineEdit edit) {
    // The caller's cursor may be past the end or inside a cluster; erase would throw on an offset
    // beyond the text.
    cursor = cursor_in(text, cursor);
    switch (edit) {
        case LineEdit::Left:
            cursor = previous_boundary(text, cursor);
            break;
        case LineEdit::Right:
            cursor = next_boundary(text, cursor);
            break;
        case LineEdit::Home:
            cursor = 0;
            break;
        case LineEdit::End:
            cursor = text.size();
            break;
        case LineEdit::WordLeft:
            cursor = word_start_before(text, cursor);
            break;
        case LineEdit::WordRight:
            cursor = word_end_after(text, cursor);
            break;
        case LineEdit::DeleteBefore: {
            const std::size_t start = previous_boundary(text, cursor);
            text.erase(start, cursor - start);
            cursor = start;
            break;
        }
        case LineEdit::DeleteAfter:
            // At the end of the text the length is 0 and nothing is erased.
            text.erase(cursor, next_boundary(text, cursor) - cursor);
            break;
        case LineEdit::KillToStart:
            text.erase(0, cursor);
            cursor = 0;
            break;
        case LineEdit::KillToEnd:
            text.erase(cursor);
            break;
        case LineEdit::KillWordBefore: {
            // Uses the same stop as WordLeft, so it removes exactly what that move would cross.
            const std::size_t start = word_start_before(text, cursor);
            text.erase(start, cursor - start);
            cursor = start;
            break;
        }
    }
    // Removing text can join what stood on either side of it into one cluster.
    cursor = cursor_in(text, cursor);
}

void insert_at_cursor(std::string& text, std::size_t& cursor, std::string_view piece) {
    cursor = cursor_in(text, cursor);
    text.insert(cursor, piece);
    // The end of `piece` may fuse with the text after it, so the cursor moves past the joined
    // cluster. Inserting "e" before a two-byte U+0301 at 0 puts the cursor at 3, not 1.
    cursor = boundary_at_or_after(text, cursor + piece.size());
}

}  // namespace hostlark
