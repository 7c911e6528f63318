#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace hostlark::term {

enum class KeyCode {
    Char,  // `text` holds the character (UTF-8)
    Enter,
    Esc,
    Backspace,
    Tab,
    BackTab,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Delete,
    Insert,
    F,  // `f_number` holds 1 to 24
};

enum class KeyKind { Press, Repeat, Release };

struct Modifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

struct KeyEvent {
    KeyCode code = KeyCode::Char;
    std::string text;           // the character for KeyCode::Char
    std::uint8_t f_number = 0;  // for KeyCode::F
    Modifiers modifiers;
    KeyKind kind = KeyKind::Press;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

enum class MouseButton { Left, Middle, Right, WheelUp, WheelDown, WheelLeft, WheelRight, Other };
enum class MouseAction { Press, Release, Drag };

// A mouse report; `column` and `row` count from 0 at the screen's top left corner.
struct MouseEvent {
    MouseButton button = MouseButton::Left;
    MouseAction action = MouseAction::Press;
    std::uint16_t column = 0;
    std::uint16_t row = 0;
    Modifiers modifiers;
    friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

struct ResizeEvent {
    friend bool operator==(const ResizeEvent&, const ResizeEvent&) = default;
};

// The console asked the program to end (on Windows: Ctrl+C or Ctrl+Break outside the key
// input, or the console window closing). It ends the program from any mode.
struct QuitEvent {
    friend bool operator==(const QuitEvent&, const QuitEvent&) = default;
};

using Event = std::variant<KeyEvent, MouseEvent, ResizeEvent, QuitEvent>;

inline KeyEvent key(KeyCode code, Modifiers m = {}) {
    return KeyEvent{code, {}, 0, m, KeyKind::Press};
}
inline KeyEvent char_key(std::string text, Modifiers m = {}) {
    return KeyEvent{KeyCode::Char, std::move(text), 0, m, KeyKind::Press};
}

}  // namespace hostlark::term
