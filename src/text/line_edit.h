#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hostlark {

// A line being typed is its text and a cursor: a byte offset at the boundary of a grapheme
// cluster, so that the cursor steps over a wide character, or a letter with its combining
// marks, as one. An offset past the end stands for the end, so a field opened with text
// starts with the cursor after it.
inline constexpr std::size_t CURSOR_AT_END = std::string_view::npos;

// Where the cursor stands: at most the text's length, and back at the start of a cluster it
// would otherwise fall inside.
std::size_t cursor_in(std::string_view text, std::size_t cursor);

// What a shell's line editor does with the keys of the same names.
enum class LineEdit {
    Left,            // ←: one cluster back
    Right,           // →: one cluster on
    Home,            // Home, Ctrl+A
    End,             // End, Ctrl+E
    WordLeft,        // Ctrl+←, Alt+B: to the start of this or the previous word
    WordRight,       // Ctrl+→, Alt+F: to the end of this or the next word
    DeleteBefore,    // Backspace: the cluster before the cursor
    DeleteAfter,     // Delete: the cluster under the cursor
    KillToStart,     // Ctrl+U: everything before the cursor
    KillToEnd,       // Ctrl+K: everything from the cursor on
    KillWordBefore,  // Ctrl+W: back over blanks, then to the blank before the word
};

// Applies `edit`; the cursor may come in anywhere and leaves on a cluster boundary.
void apply_edit(std::string& text, std::size_t& cursor, LineEdit edit);

// Inserts `piece` at the cursor and puts the cursor after it. When the piece joins the
// cluster that follows (a letter typed before a combining mark), the cursor goes past that
// cluster, where the next character will land.
void insert_at_cursor(std::string& text, std::size_t& cursor, std::string_view piece);

}  // namespace hostlark
