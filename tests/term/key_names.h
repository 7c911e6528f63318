/*
 * Turns events into short text and hooks that text into GoogleTest, so a failed comparison of
 * event lists prints key names instead of raw bytes. The PrintTo overloads are found through the
 * namespace of the event types and pass on to describe, which picks the form by the kind of event.
 */
#pragma once

#include <ostream>
#include <string>
#include <variant>

#include "term/event.h"

namespace hostlark::term {

// A short readable form of an event, for failure messages and for events sent between
// processes in the session tests: "Up+C", "Char(a)+A", "F5", "Resize".
inline std::string describe(const KeyEvent& k) {
    // Indexed by the enumerator's value, so the order has to follow KeyCode; a code added there
    // needs its name at the same place here.
    static constexpr const char* NAMES[] = {
        "Char",  "Enter", "Esc", "Backspace", "Tab",      "BackTab", "Up",     "Down", "Left",
        "Right", "Home",  "End", "PageUp",    "PageDown", "Delete",  "Insert", "F"};
    std::string out = NAMES[static_cast<int>(k.code)];
    if (k.code == KeyCode::Char) out += "(" + k.text + ")";
    if (k.code == KeyCode::F) out += std::to_string(k.f_number);
    if (k.modifiers.shift) out += "+S";
    if (k.modifiers.control) out += "+C";
    if (k.modifiers.alt) out += "+A";
    // Repeat and release read the same, so two unequal events can print alike.
    if (k.kind != KeyKind::Press) out += "+notpress";
    return out;
}

inline std::string describe(const MouseEvent& m) {
    static constexpr const char* BUTTONS[] = {"Left",      "Middle",    "Right",      "WheelUp",
                                              "WheelDown", "WheelLeft", "WheelRight", "Other"};
    static constexpr const char* ACTIONS[] = {"press", "release", "drag"};
    std::string out = std::string("Mouse(") + BUTTONS[static_cast<int>(m.button)] + " " +
                      ACTIONS[static_cast<int>(m.action)] + " " + std::to_string(m.column) + "," +
                      std::to_string(m.row) + ")";
    if (m.modifiers.shift) out += "+S";
    if (m.modifiers.control) out += "+C";
    if (m.modifiers.alt) out += "+A";
    return out;
}

inline std::string describe(const Event& e) {
    if (const auto* k = std::get_if<KeyEvent>(&e)) return describe(*k);
    if (const auto* m = std::get_if<MouseEvent>(&e)) return describe(*m);
    if (std::holds_alternative<QuitEvent>(e)) return "Quit";
    // Also the answer for any alternative not tested above, so a new event type needs its own
    // branch.
    return "Resize";
}

inline void PrintTo(const KeyEvent& k, std::ostream* os) {
    *os << describe(k);
}
inline void PrintTo(const MouseEvent& m, std::ostream* os) {
    *os << describe(m);
}
inline void PrintTo(const Event& e, std::ostream* os) {
    *os << describe(e);
}

}  // namespace hostlark::term
