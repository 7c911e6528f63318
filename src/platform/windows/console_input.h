#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/windows/win32.h"

namespace hostlark::platform::windows {

// What one batch of records leaves for the next: the first half of a character beyond the
// BMP whose second half has not come yet. Consoles put the halves in records of their own,
// not always adjacent: a press may carry one half and its release the other, and conpty
// sends each half at the end of an Alt+numpad round of its own.
struct KeyTranslation {
    std::uint16_t pending_high = 0;
    // The half came with a press (or an Alt release, which types), so the character has not
    // been pressed yet even if its second half comes with a release.
    bool high_pressed = false;
    // The mouse buttons held at the last mouse record: a record tells which are held, not
    // which changed.
    DWORD mouse_buttons = 0;
};

// The bytes that stand for the key events among `records`, for the same decoder that reads a
// terminal's bytes. Each key becomes a sequence of the kitty keyboard protocol, which, unlike
// plain terminal bytes, carries the event kind and the modifiers: "CSI code ; mods : kind u"
// for characters, Enter, Tab, Backspace and Esc, and "CSI number ; mods : kind" with the
// xterm final byte for the cursor, editing and function keys. The other records are skipped.
// A character that comes with the release of Alt is the end of an Alt+numpad sequence (how
// the console types what the keyboard layout lacks, pasted text included): it is a press
// without modifiers.
std::string translate_key_events(std::span<const INPUT_RECORD> records, KeyTranslation& state);

// The console's input mode while the program runs, from the one it had: keys as records
// (no line editing, echo or Ctrl+C processing), the mouse as records only with `mouse`, size
// changes reported, and QuickEdit off, since a click would start a selection that stops all
// output until Enter or Esc. The QuickEdit and insert bits count only with
// ENABLE_EXTENDED_FLAGS, which is set; the other extended bits keep what the console reported.
DWORD raw_input_mode(DWORD saved, bool mouse = false);

// Whether the wait should wake for `record`: a key that means something, half of a character
// beyond the BMP, or a mouse button or wheel.
bool is_key_input(const INPUT_RECORD& record);

}  // namespace hostlark::platform::windows
