#pragma once

#include <span>
#include <string>

#include "platform/windows/win32.h"

namespace hostlark::platform::windows {

// The bytes that stand for the key events among `records`, for the same decoder that reads a
// terminal's bytes. Each key becomes a sequence of the kitty keyboard protocol, which, unlike
// plain terminal bytes, carries the event kind and the modifiers: "CSI code ; mods : kind u"
// for characters, Enter, Tab, Backspace and Esc, and "CSI number ; mods : kind" with the
// xterm final byte for the cursor, editing and function keys. The other records are skipped.
std::string translate_key_events(std::span<const INPUT_RECORD> records);

// Whether the wait should wake for `record`: a key that means something, or half of a
// character that the next record completes.
bool is_key_input(const INPUT_RECORD& record);

}  // namespace hostlark::platform::windows
