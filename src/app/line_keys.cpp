#include "app/line_keys.h"

#include "text/line_edit.h"
#include "ui/key_table.h"

namespace hostlark {

bool edit_line(std::string& text, std::size_t& cursor, const term::KeyEvent& k) {
    if (k.kind == term::KeyKind::Release) return false;
    if (auto edit = ui::action_for(ui::line_edit_keys(), k)) {
        apply_edit(text, cursor, *edit);
        return true;
    }
    // A character typed with Control or Alt held is a command, not text; AltGr characters
    // arrive without either.
    if (k.code == term::KeyCode::Char && !k.modifiers.control && !k.modifiers.alt) {
        insert_at_cursor(text, cursor, k.text);
        return true;
    }
    return false;
}

}  // namespace hostlark
