#include "app/line_keys.h"

#include <optional>

#include "text/line_edit.h"

namespace hostlark {
namespace {

using term::KeyCode;
using term::KeyEvent;

std::optional<LineEdit> edit_of(const KeyEvent& k) {
    const bool control = k.modifiers.control;
    const bool alt = k.modifiers.alt;
    switch (k.code) {
        case KeyCode::Left:
            return control || alt ? LineEdit::WordLeft : LineEdit::Left;
        case KeyCode::Right:
            return control || alt ? LineEdit::WordRight : LineEdit::Right;
        case KeyCode::Home:
            return LineEdit::Home;
        case KeyCode::End:
            return LineEdit::End;
        case KeyCode::Backspace:
            // Ctrl+Backspace and Alt+Backspace take a word, as most editors do.
            return control || alt ? LineEdit::KillWordBefore : LineEdit::DeleteBefore;
        case KeyCode::Delete:
            return LineEdit::DeleteAfter;
        case KeyCode::Char:
            break;
        default:
            return std::nullopt;
    }
    if (control && !alt) {
        if (k.text == "a") return LineEdit::Home;
        if (k.text == "e") return LineEdit::End;
        if (k.text == "b") return LineEdit::Left;
        if (k.text == "f") return LineEdit::Right;
        if (k.text == "h") return LineEdit::DeleteBefore;
        if (k.text == "d") return LineEdit::DeleteAfter;
        if (k.text == "u") return LineEdit::KillToStart;
        if (k.text == "k") return LineEdit::KillToEnd;
        if (k.text == "w") return LineEdit::KillWordBefore;
    } else if (alt && !control) {
        if (k.text == "b") return LineEdit::WordLeft;
        if (k.text == "f") return LineEdit::WordRight;
    }
    return std::nullopt;
}

}  // namespace

bool edit_line(std::string& text, std::size_t& cursor, const KeyEvent& k) {
    if (k.kind == term::KeyKind::Release) return false;
    if (auto edit = edit_of(k)) {
        apply_edit(text, cursor, *edit);
        return true;
    }
    // A character typed with Control or Alt held is a command, not text; AltGr characters
    // arrive without either.
    if (k.code == KeyCode::Char && !k.modifiers.control && !k.modifiers.alt) {
        insert_at_cursor(text, cursor, k.text);
        return true;
    }
    return false;
}

}  // namespace hostlark
