/*
 * Builds console input records by hand, passes them through translate_key_events and feeds the
 * result to term::InputDecoder, then compares the decoded events with the expected ones. The
 * translation is thus judged by the keys and mouse events a reader ends up with, not by its raw
 * output. KeyTranslation holds what must outlive one batch of records, such as a waiting high
 * surrogate and the mouse buttons held, so whoever wants continuity has to pass the same object
 * again. The last tests call is_key_input and raw_input_mode directly, one record or one mode
 * value at a time.
 */
#include "platform/windows/console_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/input_decoder.h"
#include "term/key_names.h"

namespace hostlark::platform::windows {
namespace {

using term::char_key;
using term::key;
using term::KeyCode;
using term::KeyEvent;
using term::KeyKind;

constexpr term::Modifiers SHIFT{.shift = true};
constexpr term::Modifiers CTRL{.control = true};
constexpr term::Modifiers ALT{.alt = true};

// One KEY_EVENT record as the console queues it.
INPUT_RECORD key_record(bool down, WORD vk, wchar_t ch, DWORD state = 0, WORD repeat = 1) {
    // Zeroed first, so the fields not set below, such as the scan code, hold no stray values.
    INPUT_RECORD r{};
    r.EventType = KEY_EVENT;
    r.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    r.Event.KeyEvent.wRepeatCount = repeat;
    r.Event.KeyEvent.wVirtualKeyCode = vk;
    r.Event.KeyEvent.uChar.UnicodeChar = ch;
    r.Event.KeyEvent.dwControlKeyState = state;
    return r;
}
// A repeat count above 1 stands for several presses folded into one record, so only presses take
// one here; up() leaves it at 1.
INPUT_RECORD down(WORD vk, wchar_t ch, DWORD state = 0, WORD repeat = 1) {
    return key_record(true, vk, ch, state, repeat);
}
INPUT_RECORD up(WORD vk, wchar_t ch, DWORD state = 0) {
    return key_record(false, vk, ch, state);
}
// The event data stays zero. For MOUSE_EVENT that means no button held and no flags, which is no
// change from a fresh state and so must give no event.
INPUT_RECORD other(WORD type) {
    INPUT_RECORD r{};
    r.EventType = type;
    return r;
}

// Takes the key by value and changes the copy, so one base key can serve for the press, the
// repeats and the release of a case.
KeyEvent of_kind(KeyEvent k, KeyKind kind) {
    k.kind = kind;
    return k;
}
KeyEvent released(KeyEvent k) {
    return of_kind(std::move(k), KeyKind::Release);
}
// The key code is the same for every function key; the number goes in f_number. For example f(12,
// CTRL) is KeyCode::F with f_number 12 and the control modifier.
KeyEvent f(int n, term::Modifiers m = {}) {
    KeyEvent k = key(KeyCode::F, m);
    k.f_number = static_cast<std::uint8_t>(n);
    return k;
}

// The decoder is new on each call while the state belongs to the caller, who can look at it
// afterwards. The check on waiting() does not stop the test, so the events decoded so far are
// still returned and compared.
std::vector<term::Event> decode_events(const std::vector<INPUT_RECORD>& records,
                                       KeyTranslation& state) {
    term::InputDecoder decoder;
    auto events = decoder.feed(translate_key_events(records, state));
    EXPECT_FALSE(decoder.waiting()) << "the translation left half a sequence";
    return events;
}

// An event that is no key is reported as a failure and left out; the rest are still collected, so
// the comparison that follows shows them too.
std::vector<KeyEvent> keys_of(const std::vector<term::Event>& events) {
    std::vector<KeyEvent> keys;
    for (const term::Event& e : events) {
        if (const auto* k = std::get_if<KeyEvent>(&e))
            keys.push_back(*k);
        else
            ADD_FAILURE() << "not a key: " << term::describe(e);
    }
    return keys;
}

// Starts from an empty state, so half a pair left by one case cannot join with the records of the
// next.
std::vector<KeyEvent> decode(const std::vector<INPUT_RECORD>& records) {
    KeyTranslation state;
    return keys_of(decode_events(records, state));
}

// Alt+numpad as the console queues it when it types a character the keyboard layout lacks
// (pasted text, say): Alt, the digits on the numeric keypad, and the character only with the
// release of Alt.
std::vector<INPUT_RECORD> alt_numpad(wchar_t produced) {
    // Alt is held through every record but the last: its own release reports only NUMLOCK_ON. The
    // digits are always 1 and 2 and carry no character, whatever is produced, so the expected
    // character can come from the release record alone.
    constexpr DWORD HELD = LEFT_ALT_PRESSED | NUMLOCK_ON;
    return {down(VK_MENU, 0, HELD),  down(VK_NUMPAD1, 0, HELD),
            up(VK_NUMPAD1, 0, HELD), down(VK_NUMPAD2, 0, HELD),
            up(VK_NUMPAD2, 0, HELD), up(VK_MENU, produced, NUMLOCK_ON)};
}
// Puts several record lists end to end in the order given, so that they reach the translation as a
// single batch.
std::vector<INPUT_RECORD> joined(std::initializer_list<std::vector<INPUT_RECORD>> parts) {
    std::vector<INPUT_RECORD> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Has to stand before CASES, whose initializer reads it: objects at namespace scope in one file
// are initialized in the order they are written. The halves come from 0x1F600 - 0x10000 = 0xF600:
// the upper ten bits, 0x3D, give 0xD83D, and the lower ten, 0x200, give 0xDE00.
const std::string GRINNING = "\xF0\x9F\x98\x80";  // U+1F600, 0xD83D 0xDE00 in UTF-16

// The records of a case form one batch, and expected lists every key they give, in order, releases
// included. A record that should yield nothing has no entry, so an extra event fails the
// comparison.
struct Case {
    const char* name;
    std::vector<INPUT_RECORD> records;
    std::vector<KeyEvent> expected;
};

// What the Windows console queues for each keystroke (a down record, then an up one), with
// the modifier state the console reports alongside.
const std::vector<Case> CASES = {
    {"a letter, down and up",
     {down('A', L'a'), up('A', L'a')},
     {char_key("a"), released(char_key("a"))}},
    {"shift with a letter",
     {down(VK_SHIFT, 0, SHIFT_PRESSED), down('A', L'A', SHIFT_PRESSED)},
     {char_key("A", SHIFT)}},
    {"a held key folded into one record",
     {down(VK_DOWN, 0, 0, 3)},
     {key(KeyCode::Down), of_kind(key(KeyCode::Down), KeyKind::Repeat),
      of_kind(key(KeyCode::Down), KeyKind::Repeat)}},
    {"shift+tab is back tab",
     {down(VK_TAB, L'\t', SHIFT_PRESSED), up(VK_TAB, L'\t', SHIFT_PRESSED)},
     {key(KeyCode::BackTab, SHIFT), released(key(KeyCode::BackTab, SHIFT))}},
    {"ctrl+c is a key",
     {down(VK_CONTROL, 0, LEFT_CTRL_PRESSED), down('C', 0x03, LEFT_CTRL_PRESSED)},
     {char_key("c", CTRL)}},
    {"ctrl with digits, space and brackets",
     {down('1', 0, RIGHT_CTRL_PRESSED), down(VK_SPACE, L' ', LEFT_CTRL_PRESSED),
      down(VK_OEM_4, 0x1B, LEFT_CTRL_PRESSED)},
     {char_key("1", CTRL), char_key(" ", CTRL), char_key("[", CTRL)}},
    {"altgr characters carry no modifiers",
     {down('Q', L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED),
      down('E', L'\u20AC', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED),
      down(VK_OEM_4, L'{', LEFT_ALT_PRESSED | LEFT_CTRL_PRESSED)},
     {char_key("@"), char_key("\xE2\x82\xAC"), char_key("{")}},
    {"alt with a letter", {down('X', L'x', LEFT_ALT_PRESSED)}, {char_key("x", ALT)}},
    {"ctrl+alt with a key that types nothing",
     {down('K', 0, LEFT_ALT_PRESSED | LEFT_CTRL_PRESSED)},
     {char_key("k", {.control = true, .alt = true})}},
    {"editing keys",
     {down(VK_RETURN, L'\r'), down(VK_ESCAPE, 0x1B), down(VK_BACK, 0x08), down(VK_DELETE, 0),
      down(VK_INSERT, 0), down(VK_HOME, 0), down(VK_END, 0), down(VK_PRIOR, 0), down(VK_NEXT, 0)},
     {key(KeyCode::Enter), key(KeyCode::Esc), key(KeyCode::Backspace), key(KeyCode::Delete),
      key(KeyCode::Insert), key(KeyCode::Home), key(KeyCode::End), key(KeyCode::PageUp),
      key(KeyCode::PageDown)}},
    {"arrows with modifiers",
     {down(VK_UP, 0, LEFT_CTRL_PRESSED), down(VK_LEFT, 0, SHIFT_PRESSED | LEFT_ALT_PRESSED),
      down(VK_RIGHT, 0, ENHANCED_KEY | NUMLOCK_ON)},
     {key(KeyCode::Up, CTRL), key(KeyCode::Left, {.shift = true, .alt = true}),
      key(KeyCode::Right)}},
    {"function keys",
     {down(VK_F1, 0), down(VK_F4, 0, SHIFT_PRESSED), down(VK_F5, 0),
      down(VK_F12, 0, LEFT_CTRL_PRESSED), down(VK_F20, 0)},
     {f(1), f(4, SHIFT), f(5), f(12, CTRL), f(20)}},
    {"non-ascii and a character beyond the bmp",
     {down('E', L'\u00E9'), down(VK_PACKET, 0xD83D), down(VK_PACKET, 0xDE00), up(VK_PACKET, 0xD83D),
      up(VK_PACKET, 0xDE00)},
     {char_key("\xC3\xA9"), char_key("\xF0\x9F\x98\x80"), released(char_key("\xF0\x9F\x98\x80"))}},
    {"half a surrogate pair alone is nothing",
     {down(VK_PACKET, 0xDE00), down(VK_PACKET, 0xD83D), down('B', L'b'), up(VK_PACKET, 0xDE00)},
     {char_key("b")}},
    {"each half with a press and a release of its own",
     {down(VK_PACKET, 0xD83D), up(VK_PACKET, 0xD83D), down(VK_PACKET, 0xDE00),
      up(VK_PACKET, 0xDE00)},
     {char_key(GRINNING)}},
    {"the first half with the press, the second with the release",
     {down(VK_PACKET, 0xD83D), up(VK_PACKET, 0xDE00)},
     {char_key(GRINNING), released(char_key(GRINNING))}},
    {"a character typed by Alt+numpad comes with Alt's release",
     alt_numpad(L'\u20AC'),
     {char_key("\xE2\x82\xAC")}},
    {"each half of a pair in an Alt+numpad round of its own",
     joined({alt_numpad(0xD83D), alt_numpad(0xDE00), {down('B', L'b')}}),
     {char_key(GRINNING), char_key("b")}},
    {"Alt pressed and released alone types nothing",
     {down(VK_MENU, 0, LEFT_ALT_PRESSED), up(VK_MENU, 0), down(VK_MENU, 0, RIGHT_ALT_PRESSED),
      up(VK_MENU, 0, ENHANCED_KEY)},
     {}},
    {"keys that type nothing and other records",
     {down(VK_SHIFT, 0, SHIFT_PRESSED), up(VK_SHIFT, 0), down(VK_CAPITAL, 0, CAPSLOCK_ON),
      down(VK_LWIN, 0), other(FOCUS_EVENT), other(MENU_EVENT), other(MOUSE_EVENT),
      other(WINDOW_BUFFER_SIZE_EVENT), down('Z', L'z', CAPSLOCK_ON | NUMLOCK_ON)},
     {char_key("z")}},
};

// Each case runs with a state of its own. In the lone halves case, 0xDE00 comes first and has
// nothing to join, 0xD83D then waits, the press of B drops it, and the last 0xDE00 again finds no
// partner: only "b" is left.
TEST(KeyTranslation, RecordedKeystrokesDecodeToTheirKeys) {
    for (const auto& c : CASES)
        EXPECT_EQ(decode(c.records), c.expected) << c.name;
}

// With one state across all cases, anything a case leaves behind would change the keys of a later
// one. It also shows that repeats come from a record's count: VK_OEM_4 goes down in two cases with
// no release between them, and both are expected as plain presses.
TEST(KeyTranslation, AllCasesInOneBatch) {
    std::vector<INPUT_RECORD> all;
    std::vector<KeyEvent> expected;
    for (const auto& c : CASES) {
        all.insert(all.end(), c.records.begin(), c.records.end());
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    }
    EXPECT_EQ(decode(all), expected);
}

// The records of one character may come in two reads: the half that waits stays with the
// state until its other half comes.
TEST(KeyTranslation, HalfACharacterWaitsForTheNextRecords) {
    // In the second entry the middle read holds nothing but a press of Alt. Neither that press nor
    // the keypad digits after it may drop the waiting 0xD83D, unlike the press of an ordinary
    // letter, which does.
    const std::vector<std::vector<INPUT_RECORD>> split[] = {
        {{down(VK_PACKET, 0xD83D)}, {down(VK_PACKET, 0xDE00)}},
        {alt_numpad(0xD83D), {down(VK_MENU, 0, LEFT_ALT_PRESSED)}, alt_numpad(0xDE00)},
    };
    for (const auto& reads : split) {
        // Decoder and state live across all reads of one entry. Made anew for each read, they
        // would lose the first half, and the second would decode to nothing.
        term::InputDecoder decoder;
        KeyTranslation state;
        std::vector<KeyEvent> keys;
        for (const auto& read : reads) {
            auto more = keys_of(decoder.feed(translate_key_events(read, state)));
            keys.insert(keys.end(), more.begin(), more.end());
        }
        // Exactly one key: the first read gives none, and no release is expected.
        EXPECT_EQ(keys, std::vector<KeyEvent>{char_key(GRINNING)});
        EXPECT_EQ(state.pending_high, 0) << "the pair is complete";
    }
}

// The position is in character cells, and the decoded events are expected to carry the same x and
// y. Flags of 0 mean that a button was pressed or released.
INPUT_RECORD mouse_record(SHORT x, SHORT y, DWORD buttons, DWORD flags = 0, DWORD state = 0) {
    INPUT_RECORD r{};
    r.EventType = MOUSE_EVENT;
    r.Event.MouseEvent.dwMousePosition = COORD{x, y};
    r.Event.MouseEvent.dwButtonState = buttons;
    r.Event.MouseEvent.dwEventFlags = flags;
    r.Event.MouseEvent.dwControlKeyState = state;
    return r;
}
// The wheel's distance in the high word of the button state.
DWORD wheel(SHORT distance) {
    // Going through WORD keeps the bit pattern of a negative distance: -120 is 0xFF88 and becomes
    // 0xFF880000, while 120 becomes 0x00780000. The low word, which holds the buttons, stays zero.
    return static_cast<DWORD>(static_cast<WORD>(distance)) << 16;
}

// The console reports which buttons are held; the translation tells presses and releases from
// the change, as a terminal's reports do.
TEST(KeyTranslation, MouseRecordsBecomeTheReportsATerminalSends) {
    using term::MouseAction;
    using term::MouseButton;
    using term::MouseEvent;
    constexpr DWORD LEFT = FROM_LEFT_1ST_BUTTON_PRESSED;
    // Each record is compared with the buttons held before it. The drag keeps LEFT held, so
    // nothing changes; the next record drops it, which is a release at 5,2, where the button went
    // up, not at 4,2. The record flagged DOUBLE_CLICK also follows a release, so it is one more
    // press.
    const std::vector<INPUT_RECORD> records{
        mouse_record(4, 2, LEFT),
        mouse_record(5, 2, LEFT, MOUSE_MOVED),  // a drag: no report
        mouse_record(5, 2, 0),
        mouse_record(5, 2, LEFT),
        mouse_record(5, 2, 0),
        mouse_record(5, 2, LEFT, DOUBLE_CLICK),
        mouse_record(5, 2, 0),
        mouse_record(7, 9, RIGHTMOST_BUTTON_PRESSED, 0, LEFT_CTRL_PRESSED),
        mouse_record(7, 9, 0),
        mouse_record(1, 1, wheel(120), MOUSE_WHEELED),
        mouse_record(1, 1, wheel(-120), MOUSE_WHEELED),
        mouse_record(8, 8, 0, MOUSE_MOVED),  // motion alone: no report
    };
    // Modifiers come from each record itself: the right button is pressed with Ctrl held, but its
    // release record reports no keys and so has none. A turn of the wheel is a press with no
    // release after it.
    const std::vector<term::Event> expected{
        MouseEvent{MouseButton::Left, MouseAction::Press, 4, 2, {}},
        MouseEvent{MouseButton::Left, MouseAction::Release, 5, 2, {}},
        MouseEvent{MouseButton::Left, MouseAction::Press, 5, 2, {}},
        MouseEvent{MouseButton::Left, MouseAction::Release, 5, 2, {}},
        MouseEvent{MouseButton::Left, MouseAction::Press, 5, 2, {}},
        MouseEvent{MouseButton::Left, MouseAction::Release, 5, 2, {}},
        MouseEvent{MouseButton::Right, MouseAction::Press, 7, 9, CTRL},
        MouseEvent{MouseButton::Right, MouseAction::Release, 7, 9, {}},
        MouseEvent{MouseButton::WheelUp, MouseAction::Press, 1, 1, {}},
        MouseEvent{MouseButton::WheelDown, MouseAction::Press, 1, 1, {}},
    };
    // Kept outside decode_events so that the buttons it remembers can be checked once all records
    // are through.
    KeyTranslation state;
    EXPECT_EQ(decode_events(records, state), expected);
    EXPECT_EQ(state.mouse_buttons, 0u) << "every button was released";
}

// The answer rests on a single record, with no KeyTranslation to consult. So half a pair counts as
// input though it gives no key by itself, and a release of Alt counts only when it carries a
// character. Digits typed with Alt held do not count, as their character comes later; neither does
// mouse motion with no button held.
TEST(KeyTranslation, WhatWakesTheWait) {
    EXPECT_TRUE(is_key_input(down('A', L'a')));
    EXPECT_TRUE(is_key_input(up('A', L'a')));
    EXPECT_TRUE(is_key_input(down(VK_PACKET, 0xD83D))) << "half a pair: the other half follows";
    EXPECT_TRUE(is_key_input(up(VK_MENU, 0xDE00))) << "the half that completes a pair";
    EXPECT_TRUE(is_key_input(up(VK_MENU, L'\u00B0'))) << "the end of an Alt+numpad sequence";
    EXPECT_FALSE(is_key_input(up(VK_MENU, 0)));
    EXPECT_FALSE(is_key_input(down(VK_NUMPAD4, 0, LEFT_ALT_PRESSED)));
    EXPECT_FALSE(is_key_input(down(VK_SHIFT, 0, SHIFT_PRESSED)));
    EXPECT_FALSE(is_key_input(other(FOCUS_EVENT)));
    EXPECT_TRUE(is_key_input(mouse_record(0, 0, FROM_LEFT_1ST_BUTTON_PRESSED)));
    EXPECT_TRUE(is_key_input(mouse_record(0, 0, wheel(120), MOUSE_WHEELED)));
    EXPECT_FALSE(is_key_input(mouse_record(0, 0, 0, MOUSE_MOVED)));
    EXPECT_FALSE(is_key_input(other(WINDOW_BUFFER_SIZE_EVENT)));
}

// QuickEdit would let a click start a selection that stops all output; the mode that was
// there comes back as it was (the console keeps the saved mode for that).
TEST(ConsoleModes, RawInputTurnsQuickEditOffAndKeepsTheRest) {
    // Inside this test the name hides the Case above. The saved member is the mode found on the
    // console, and raw the mode expected without mouse input.
    struct Case {
        const char* name;
        DWORD saved;
        DWORD raw;
    };
    // The three flags that make the console handle Ctrl+C, collect whole lines and echo them. They
    // are in each saved mode below and in no expected one.
    constexpr DWORD COOKED = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
    // ENABLE_EXTENDED_FLAGS is expected even where the saved mode lacks it, because the console
    // turns QuickEdit off only when that flag is set and the QuickEdit flag is not. Insert mode
    // and auto position pass through unchanged, while terminal input is cleared.
    const Case cases[] = {
        {"conhost's default",
         COOKED | ENABLE_MOUSE_INPUT | ENABLE_INSERT_MODE | ENABLE_QUICK_EDIT_MODE |
             ENABLE_EXTENDED_FLAGS | ENABLE_AUTO_POSITION,
         ENABLE_WINDOW_INPUT | ENABLE_INSERT_MODE | ENABLE_EXTENDED_FLAGS | ENABLE_AUTO_POSITION},
        {"QuickEdit already off", COOKED | ENABLE_EXTENDED_FLAGS,
         ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS},
        {"no extended flags reported", COOKED | ENABLE_QUICK_EDIT_MODE,
         ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS},
        {"terminal input left on by a shell",
         COOKED | ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_WINDOW_INPUT,
         ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(raw_input_mode(c.saved), c.raw) << c.name << std::hex << " 0x" << c.saved;
        // Passing true adds mouse input and changes nothing else. Without it the flag is cleared
        // even if the saved mode had it, as the first case shows.
        EXPECT_EQ(raw_input_mode(c.saved, true), c.raw | ENABLE_MOUSE_INPUT) << c.name;
    }
}

}  // namespace
}  // namespace hostlark::platform::windows
