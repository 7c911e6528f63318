#include "platform/windows/console_input.h"

#include <optional>
#include <string>
#include <utility>

namespace hostlark::platform::windows {
namespace {

constexpr DWORD CTRL_HELD = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
constexpr DWORD ALT_HELD = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;

bool is_high_surrogate(std::uint32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool is_low_surrogate(std::uint32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
bool is_printable(std::uint32_t c) {
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0);
}

// The cursor, editing and function keys: the number and final byte of their xterm sequence.
struct CursorKey {
    int number;
    char final_byte;
};
std::optional<CursorKey> cursor_key(WORD vk) {
    switch (vk) {
        case VK_UP:
            return CursorKey{1, 'A'};
        case VK_DOWN:
            return CursorKey{1, 'B'};
        case VK_RIGHT:
            return CursorKey{1, 'C'};
        case VK_LEFT:
            return CursorKey{1, 'D'};
        case VK_HOME:
            return CursorKey{1, 'H'};
        case VK_END:
            return CursorKey{1, 'F'};
        case VK_INSERT:
            return CursorKey{2, '~'};
        case VK_DELETE:
            return CursorKey{3, '~'};
        case VK_PRIOR:
            return CursorKey{5, '~'};
        case VK_NEXT:
            return CursorKey{6, '~'};
        default:
            break;
    }
    if (vk >= VK_F1 && vk <= VK_F4) return CursorKey{1, static_cast<char>('P' + (vk - VK_F1))};
    // F5 to F20 as xterm numbers them, gaps included.
    static constexpr int F5_TO_F20[] = {15, 17, 18, 19, 20, 21, 23, 24,
                                        25, 26, 28, 29, 31, 32, 33, 34};
    if (vk >= VK_F5 && vk <= VK_F20) return CursorKey{F5_TO_F20[vk - VK_F5], '~'};
    return std::nullopt;
}

// Keys that the kitty protocol sends by their C0 code.
std::optional<int> functional_code(WORD vk) {
    switch (vk) {
        case VK_RETURN:
            return 13;
        case VK_TAB:
            return 9;
        case VK_BACK:
            return 127;
        case VK_ESCAPE:
            return 27;
        default:
            return std::nullopt;
    }
}

// The character a key typed. With Control held the console hands out a control code, or
// nothing, so the key itself tells which letter, digit or space it was.
std::optional<std::uint32_t> typed_character(WORD vk, std::uint32_t produced, bool control) {
    if (control) {
        if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 'a';
        if (vk >= '0' && vk <= '9') return vk;
        if (vk == VK_SPACE) return ' ';
        if (produced >= 0x1B && produced <= 0x1F) return "[\\]^_"[produced - 0x1B];
    }
    if (is_printable(produced)) return produced;
    return std::nullopt;
}

void append_key(std::string& out, const KEY_EVENT_RECORD& key, std::uint32_t produced) {
    const DWORD state = key.dwControlKeyState;
    bool shift = (state & SHIFT_PRESSED) != 0;
    bool control = (state & CTRL_HELD) != 0;
    bool alt = (state & ALT_HELD) != 0;
    // AltGr reaches the console as Right Alt with Left Ctrl, and Windows types the same with
    // Ctrl+Alt: a printable character typed so carries neither modifier.
    if (control && alt && is_printable(produced)) control = alt = false;
    const int mods = 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (control ? 4 : 0);

    std::string head;
    char final_byte = 'u';
    if (auto cursor = cursor_key(key.wVirtualKeyCode)) {
        head = std::to_string(cursor->number);
        final_byte = cursor->final_byte;
    } else if (auto code = functional_code(key.wVirtualKeyCode)) {
        head = std::to_string(*code);
    } else if (auto c = typed_character(key.wVirtualKeyCode, produced, control)) {
        head = std::to_string(*c);
    } else {
        return;  // a modifier or lock key alone, or one that types nothing
    }
    auto emit = [&](int kind) {
        out +=
            "\x1b[" + head + ";" + std::to_string(mods) + ":" + std::to_string(kind) + final_byte;
    };
    if (!key.bKeyDown) {
        emit(3);
        return;
    }
    // The console folds auto-repeated presses into one record's count: the first is the
    // press, the rest are repeats.
    emit(1);
    for (WORD i = 1; i < key.wRepeatCount; ++i)
        emit(2);
}

// One press of the character that `key` completes, as typed with `state` held: an Alt
// release types what Alt+numpad composed, which carries no modifier.
KEY_EVENT_RECORD pressed_alone(const KEY_EVENT_RECORD& key, DWORD state = 0) {
    KEY_EVENT_RECORD press = key;
    press.bKeyDown = TRUE;
    press.wRepeatCount = 1;
    press.wVirtualKeyCode = VK_PACKET;
    press.dwControlKeyState = state;
    return press;
}

constexpr DWORD MOUSE_BUTTONS =
    FROM_LEFT_1ST_BUTTON_PRESSED | FROM_LEFT_2ND_BUTTON_PRESSED | RIGHTMOST_BUTTON_PRESSED;

// One mouse record as the SGR reports a terminal would send for it.
void append_mouse(std::string& out, const MOUSE_EVENT_RECORD& mouse, DWORD& held) {
    const DWORD state = mouse.dwControlKeyState;
    const int mods = ((state & SHIFT_PRESSED) ? 4 : 0) + ((state & ALT_HELD) ? 8 : 0) +
                     ((state & CTRL_HELD) ? 16 : 0);
    auto emit = [&](int button, char final_byte) {
        out += "\x1b[<" + std::to_string(button + mods) + ";" +
               std::to_string(mouse.dwMousePosition.X + 1) + ";" +
               std::to_string(mouse.dwMousePosition.Y + 1) + final_byte;
    };
    // The wheel's distance is the high word of the button state, positive away from the user.
    const auto distance = static_cast<SHORT>(HIWORD(mouse.dwButtonState));
    if (mouse.dwEventFlags & MOUSE_WHEELED) {
        emit(distance > 0 ? 64 : 65, 'M');
        return;
    }
    if (mouse.dwEventFlags & MOUSE_HWHEELED) {
        emit(distance > 0 ? 67 : 66, 'M');
        return;
    }
    // Motion with the same buttons held reports nothing.
    const DWORD now = mouse.dwButtonState & MOUSE_BUTTONS;
    static constexpr std::pair<DWORD, int> BUTTONS[] = {{FROM_LEFT_1ST_BUTTON_PRESSED, 0},
                                                        {FROM_LEFT_2ND_BUTTON_PRESSED, 1},
                                                        {RIGHTMOST_BUTTON_PRESSED, 2}};
    for (const auto& [bit, button] : BUTTONS) {
        const bool was = (held & bit) != 0, is = (now & bit) != 0;
        // The second press of a double click comes as a record of its own.
        if (is && (!was || (mouse.dwEventFlags & DOUBLE_CLICK))) emit(button, 'M');
        if (!is && was) emit(button, 'm');
    }
    held = now;
}

}  // namespace

DWORD raw_input_mode(DWORD saved, bool mouse) {
    constexpr DWORD OFF = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT |
                          ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT |
                          ENABLE_QUICK_EDIT_MODE;
    return (saved & ~OFF) | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
           (mouse ? ENABLE_MOUSE_INPUT : 0);
}

std::string translate_key_events(std::span<const INPUT_RECORD> records, KeyTranslation& state) {
    std::string out;
    for (const INPUT_RECORD& record : records) {
        if (record.EventType == MOUSE_EVENT) {
            append_mouse(out, record.Event.MouseEvent, state.mouse_buttons);
            continue;
        }
        if (record.EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        const std::uint32_t produced = static_cast<std::uint16_t>(key.uChar.UnicodeChar);
        const bool types = key.bKeyDown || key.wVirtualKeyCode == VK_MENU;
        if (is_high_surrogate(produced)) {
            state = KeyTranslation{static_cast<std::uint16_t>(produced), types};
            continue;
        }
        if (is_low_surrogate(produced)) {
            const KeyTranslation pair = std::exchange(state, KeyTranslation{});
            if (pair.pending_high == 0) continue;  // half a character, the other half lost
            const std::uint32_t c =
                0x10000 + ((pair.pending_high - 0xD800u) << 10) + (produced - 0xDC00u);
            if (key.bKeyDown) {
                append_key(out, key, c);
            } else if (types) {
                append_key(out, pressed_alone(key), c);
            } else {
                // A press whose halves were split over its down and up records.
                if (pair.high_pressed)
                    append_key(out, pressed_alone(key, key.dwControlKeyState), c);
                append_key(out, key, c);
            }
            continue;
        }
        // Any other character ends a pair that never completed.
        if (produced != 0) state = KeyTranslation{};
        if (!key.bKeyDown && key.wVirtualKeyCode == VK_MENU) {
            append_key(out, pressed_alone(key), produced);
            continue;
        }
        append_key(out, key, produced);
    }
    return out;
}

bool is_key_input(const INPUT_RECORD& record) {
    // Motion alone wakes nobody; a press, a release and the wheel do.
    if (record.EventType == MOUSE_EVENT)
        return !(record.Event.MouseEvent.dwEventFlags & MOUSE_MOVED);
    if (record.EventType != KEY_EVENT) return false;
    const std::uint32_t produced =
        static_cast<std::uint16_t>(record.Event.KeyEvent.uChar.UnicodeChar);
    if (is_high_surrogate(produced) || is_low_surrogate(produced)) return true;
    KeyTranslation fresh;
    return !translate_key_events({&record, 1}, fresh).empty();
}

}  // namespace hostlark::platform::windows
