/*
 * Checks the input decoder against a table that pairs terminal bytes with the events they must
 * become. The table is run with the bytes fed whole, one at a time, cut in two at each position,
 * and joined into one stream, because a read from a terminal may end in the middle of a key. In
 * these runs flush follows the last feed and settles whatever is still unfinished. The last two
 * tests look at that boundary itself: what feed holds back, when waiting reports it, and what
 * flush makes of it.
 */
#include "term/input_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/key_names.h"

namespace hostlark::term {
namespace {

// On the wire xterm sends modifiers as 1 plus a sum of bits: shift 1, alt 2, control 4. The
// table's "1;6H" is thus 1 + 1 + 4, Home with shift and control. The kitty form adds higher bits:
// 9 is 1 + 8 for super and 33 is 1 + 32 for meta, both expected as alt, while 65 and 129 carry
// only lock bits and expect no modifier.
constexpr Modifiers SHIFT{.shift = true};
constexpr Modifiers CTRL{.control = true};
constexpr Modifiers ALT{.alt = true};

// Function keys share KeyCode::F and differ only in f_number, so a comparison that ignored the
// number would take F1 for F12.
KeyEvent f(int n, Modifiers m = {}) {
    KeyEvent k = key(KeyCode::F, m);
    k.f_number = static_cast<std::uint8_t>(n);
    return k;
}

// Takes column and row counted from 0, one less than the SGR report: "0;10;5M" is a press at 9, 4.
// SGR adds modifiers to the button, so 22 is 2 for right, 4 for shift and 16 for control. The old
// form adds 32 to each value: "q" is 113, column 81 on the wire and 80 here. Its release code, 3,
// does not name a button, and the table expects Left for it.
MouseEvent mouse(MouseButton button, MouseAction action, std::uint16_t column, std::uint16_t row,
                 Modifiers m = {}) {
    return MouseEvent{button, action, column, row, m};
}
constexpr auto LEFT = MouseButton::Left;
constexpr auto PRESS = MouseAction::Press;
constexpr auto RELEASE = MouseAction::Release;

// The kitty form puts the kind after the modifiers and a colon: 1 is a press, 2 a repeat and 3 a
// release, so "97;1:3u" is the release of a. A kind outside these, such as 4, expects no event.
KeyEvent of_kind(KeyEvent k, KeyKind kind) {
    k.kind = kind;
    return k;
}

// A literal in the table is split where a hex escape is followed by a character that is itself a
// hex digit: without the split, the "a" after "\xAD" would be read as part of the escape.
struct DecodeCase {
    const char* name;
    // A std::string, since the control-space case begins with a zero byte and needs its length
    // given. The long cases build their bytes by count around a limit of 64, which includes the
    // escape and the final byte: 2 + 58 + 4 = 64 still gives Ctrl+Up, and one more zero makes the
    // whole sequence vanish.
    std::string bytes;
    // The events from feed followed by those from flush, in order. An empty list means that the
    // bytes must disappear without leaving stray characters: 55357 is a surrogate and 1114112 is
    // one past the last code point, so neither may become a key.
    std::vector<Event> expected;
};

// Every case ends as if the short wait after the last byte ran out (flush at the end).
const std::vector<DecodeCase> CASES = {
    // Characters
    {"ascii letters",
     "aB1 ~",
     {char_key("a"), char_key("B"), char_key("1"), char_key(" "), char_key("~")}},
    {"two-byte utf8", "\xC3\xA9", {char_key("\xC3\xA9")}},
    {"cjk",
     "\xE4\xB8\xAD"
     "a",
     {char_key("\xE4\xB8\xAD"), char_key("a")}},
    {"emoji", "\xF0\x9F\x98\x80", {char_key("\xF0\x9F\x98\x80")}},
    // Editing keys
    {"carriage return is enter", "\r", {key(KeyCode::Enter)}},
    {"line feed is enter", "\n", {key(KeyCode::Enter)}},
    {"tab", "\t", {key(KeyCode::Tab)}},
    {"back tab", "\x1b[Z", {key(KeyCode::BackTab)}},
    {"del is backspace", "\x7f", {key(KeyCode::Backspace)}},
    {"bs is backspace", "\x08", {key(KeyCode::Backspace)}},
    {"lone esc after the wait", "\x1b", {key(KeyCode::Esc)}},
    {"two escs", "\x1b\x1b", {key(KeyCode::Esc), key(KeyCode::Esc)}},
    // CSI cursor and editing keys
    {"csi arrows",
     "\x1b[A\x1b[B\x1b[C\x1b[D",
     {key(KeyCode::Up), key(KeyCode::Down), key(KeyCode::Right), key(KeyCode::Left)}},
    {"csi home end", "\x1b[H\x1b[F", {key(KeyCode::Home), key(KeyCode::End)}},
    {"tilde keys",
     "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~",
     {key(KeyCode::Home), key(KeyCode::Insert), key(KeyCode::Delete), key(KeyCode::End),
      key(KeyCode::PageUp), key(KeyCode::PageDown), key(KeyCode::Home), key(KeyCode::End)}},
    // SS3 forms
    {"ss3 arrows",
     "\x1bOA\x1bOB\x1bOC\x1bOD",
     {key(KeyCode::Up), key(KeyCode::Down), key(KeyCode::Right), key(KeyCode::Left)}},
    {"ss3 home end", "\x1bOH\x1bOF", {key(KeyCode::Home), key(KeyCode::End)}},
    {"ss3 f1 to f4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {f(1), f(2), f(3), f(4)}},
    {"ss3 with modifier", "\x1bO5P", {f(1, CTRL)}},
    // Function keys
    {"csi f1 to f12",
     "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~"
     "\x1b[24~",
     {f(1), f(2), f(3), f(4), f(5), f(6), f(7), f(8), f(9), f(10), f(11), f(12)}},
    {"csi letter f1 to f4 with modifiers",
     "\x1b[1;2P\x1b[1;5Q\x1b[1;3R\x1b[1;6S",
     {f(1, SHIFT), f(2, CTRL), f(3, ALT), f(4, {.shift = true, .control = true})}},
    {"tilde f key with modifier", "\x1b[15;5~\x1b[24;2~", {f(5, CTRL), f(12, SHIFT)}},
    {"linux console f1 and f5", "\x1b[[A\x1b[[E", {f(1), f(5)}},
    // xterm modifier parameters
    {"modifier 2 to 8",
     "\x1b[1;2A\x1b[1;3B\x1b[1;4C\x1b[1;5D\x1b[1;6H\x1b[1;7F\x1b[1;8A",
     {key(KeyCode::Up, SHIFT), key(KeyCode::Down, ALT),
      key(KeyCode::Right, {.shift = true, .alt = true}), key(KeyCode::Left, CTRL),
      key(KeyCode::Home, {.shift = true, .control = true}),
      key(KeyCode::End, {.control = true, .alt = true}),
      key(KeyCode::Up, {.shift = true, .control = true, .alt = true})}},
    {"modifier on tilde keys",
     "\x1b[3;5~\x1b[5;3~\x1b[2;2~",
     {key(KeyCode::Delete, CTRL), key(KeyCode::PageUp, ALT), key(KeyCode::Insert, SHIFT)}},
    // Control letters
    {"control letters",
     "\x01\x03\x1a\x0b\x0c",
     {char_key("a", CTRL), char_key("c", CTRL), char_key("z", CTRL), char_key("k", CTRL),
      char_key("l", CTRL)}},
    {"control space and punctuation",
     std::string("\x00\x1c\x1d", 3),
     {char_key(" ", CTRL), char_key("\\", CTRL), char_key("]", CTRL)}},
    // Alt: ESC before a key
    {"alt letters",
     "\x1b"
     "a\x1b"
     "A",
     {char_key("a", ALT), char_key("A", ALT)}},
    {"alt utf8", "\x1b\xC3\xA9", {char_key("\xC3\xA9", ALT)}},
    {"alt editing keys",
     "\x1b\x7f\x1b\r\x1b\t",
     {key(KeyCode::Backspace, ALT), key(KeyCode::Enter, ALT), key(KeyCode::Tab, ALT)}},
    {"alt control letter", "\x1b\x03", {char_key("c", {.control = true, .alt = true})}},
    {"alt bracket after the wait", "\x1b[", {char_key("[", ALT)}},
    {"alt O after the wait", "\x1bO", {char_key("O", ALT)}},
    // Several keys in one read
    {"batch",
     "ab\x1b[Ac\r\x1b[6~",
     {char_key("a"), char_key("b"), key(KeyCode::Up), char_key("c"), key(KeyCode::Enter),
      key(KeyCode::PageDown)}},
    // The kitty keyboard protocol, which the Windows console's key events are turned into
    {"kitty characters",
     "\x1b[97u\x1b[65;2u\x1b[233u\x1b[128512u",
     {char_key("a"), char_key("A", SHIFT), char_key("\xC3\xA9"), char_key("\xF0\x9F\x98\x80")}},
    {"kitty text and shifted code",
     "\x1b[97;2;65u\x1b[97:65;2u\x1b[97:65u",
     {char_key("A", SHIFT), char_key("A", SHIFT), char_key("a")}},
    {"kitty control and alt letters",
     "\x1b[99;5u\x1b[120;3u\x1b[99;7u",
     {char_key("c", CTRL), char_key("x", ALT), char_key("c", {.control = true, .alt = true})}},
    {"kitty super and meta read as alt, lock bits as nothing",
     "\x1b[97;9u\x1b[97;33u\x1b[97;65u\x1b[97;129u",
     {char_key("a", ALT), char_key("a", ALT), char_key("a"), char_key("a")}},
    {"kitty editing keys",
     "\x1b[13u\x1b[9u\x1b[9;2u\x1b[127u\x1b[8u\x1b[27u",
     {key(KeyCode::Enter), key(KeyCode::Tab), key(KeyCode::BackTab, SHIFT), key(KeyCode::Backspace),
      key(KeyCode::Backspace), key(KeyCode::Esc)}},
    {"kitty event kinds",
     "\x1b[97;1:1u\x1b[97;1:2u\x1b[97;1:3u\x1b[13;1:3u",
     {char_key("a"), of_kind(char_key("a"), KeyKind::Repeat),
      of_kind(char_key("a"), KeyKind::Release), of_kind(key(KeyCode::Enter), KeyKind::Release)}},
    {"event kinds on cursor, tilde and function keys",
     "\x1b[1;1:2A\x1b[1;5:3B\x1b[5;1:2~\x1b[1;2:3P\x1b[15;1:1~",
     {of_kind(key(KeyCode::Up), KeyKind::Repeat),
      of_kind(key(KeyCode::Down, CTRL), KeyKind::Release),
      of_kind(key(KeyCode::PageUp), KeyKind::Repeat), of_kind(f(1, SHIFT), KeyKind::Release),
      f(5)}},
    {"kitty keys that are no characters",
     "\x1b[57358u\x1b[3u\x1b[55357u\x1b[1114112u\x1b[97;1;3u\x1b[u",
     {}},
    {"kitty unknown event kind", "\x1b[97;1:4u\x1b[1;1:9A", {}},
    {"alternate codes only on kitty keys", "\x1b[3:1~\x1b[1:2;5A", {}},
    // Unknown and malformed sequences vanish whole
    {"unknown tilde code", "x\x1b[99~y", {char_key("x"), char_key("y")}},
    {"bracketed paste marks", "\x1b[200~\x1b[201~", {}},
    {"device attributes reply",
     "\x1b[?1;2c"
     "q",
     {char_key("q")}},
    {"unknown final byte",
     "\x1b[1;5X"
     "z",
     {char_key("z")}},
    {"sub-parameters", "\x1b[1:5A", {}},
    {"intermediate byte", "\x1b[1 q", {}},
    {"unknown ss3", "\x1bOZ\x1bOx", {}},
    {"csi cut off before the wait ran out", "\x1b[1;5", {}},
    {"csi broken by a control byte", "\x1b[1\x03", {char_key("c", CTRL)}},
    {"csi broken by a new sequence", "\x1b[1\x1b[B", {key(KeyCode::Down)}},
    // Sequences too long to be keys vanish whole, however they arrive
    {"overlong csi", "\x1b[" + std::string(70, '1') + "~z", {char_key("z")}},
    {"overlong csi naming a key", "\x1b[" + std::string(70, '0') + "5~q", {char_key("q")}},
    {"overlong csi then a key", "\x1b[" + std::string(70, '1') + "~\x1b[A", {key(KeyCode::Up)}},
    {"overlong csi with intermediates",
     "\x1b[" + std::string(70, '1') + std::string(10, ' ') + "qz",
     {char_key("z")}},
    {"overlong csi broken by a control byte",
     "\x1b[" + std::string(70, '1') + "\x03",
     {char_key("c", CTRL)}},
    {"overlong csi with a parameter after an intermediate",
     "\x1b[" + std::string(70, '1') + " 1q",
     {char_key("1"), char_key("q")}},
    {"overlong csi cut off before the wait ran out", "\x1b[" + std::string(70, '1'), {}},
    {"overlong ss3", "\x1bO" + std::string(70, '5') + "Az", {char_key("z")}},
    {"overlong ss3 broken by a control byte",
     "\x1bO" + std::string(70, '5') + "\x7f",
     {key(KeyCode::Backspace)}},
    {"csi of 64 bytes is a key", "\x1b[" + std::string(58, '0') + "1;5A", {key(KeyCode::Up, CTRL)}},
    {"csi of 65 bytes is not", "\x1b[" + std::string(59, '0') + "1;5Az", {char_key("z")}},
    {"ss3 of 64 bytes is a key", "\x1bO" + std::string(61, '0') + "A", {key(KeyCode::Up)}},
    {"ss3 of 65 bytes is not", "\x1bO" + std::string(62, '0') + "Az", {char_key("z")}},
    // Invalid UTF-8 bytes vanish
    {"bad lead bytes",
     "\xFF"
     "a\x80"
     "b\xFE",
     {char_key("a"), char_key("b")}},
    {"lead without continuation", "\xC3(", {char_key("(")}},
    {"truncated at the end", "a\xE4\xB8", {char_key("a")}},
    {"overlong slash", "\xC0\xAF/", {char_key("/")}},
    {"surrogate", "\xED\xA0\x80", {}},
    {"c1 control",
     "\xC2\x9B"
     "A",
     {char_key("A")}},
    // Mouse reports: positions count from 1 on the wire and from 0 in the events.
    {"sgr click and release",
     "\x1b[<0;10;5M\x1b[<0;10;5m",
     {mouse(LEFT, PRESS, 9, 4), mouse(LEFT, RELEASE, 9, 4)}},
    {"sgr right button with control and shift",
     "\x1b[<22;1;1M",
     {mouse(MouseButton::Right, PRESS, 0, 0, {.shift = true, .control = true})}},
    {"sgr wheel and drag",
     "\x1b[<64;3;4M\x1b[<65;3;4M\x1b[<32;7;8M",
     {mouse(MouseButton::WheelUp, PRESS, 2, 3), mouse(MouseButton::WheelDown, PRESS, 2, 3),
      mouse(LEFT, MouseAction::Drag, 6, 7)}},
    {"sgr past the old form's 223 columns", "\x1b[<0;300;2M", {mouse(LEFT, PRESS, 299, 1)}},
    {"sgr with alt is not alt+key",
     "\x1b[<8;2;2Mq",
     {mouse(LEFT, PRESS, 1, 1, ALT), char_key("q")}},
    {"sgr with a field missing", "\x1b[<0;5Mq", {char_key("q")}},
    {"another private csi sequence", "\x1b[<5uq", {char_key("q")}},
    // The old form's bytes would otherwise arrive as keys: "q" is column 81.
    {"x10 click and release",
     "\x1b[M q#\x1b[M#q#",
     {mouse(LEFT, PRESS, 80, 2), mouse(LEFT, RELEASE, 80, 2)}},
    {"x10 cut short at the end", "\x1b[M q", {}},
};

std::vector<Event> decode_whole(const std::string& bytes) {
    InputDecoder decoder;
    auto out = decoder.feed(bytes);
    // Stands for the wait running out. Without it a lone escape would give no event, because feed
    // holds it back.
    for (auto& k : decoder.flush())
        out.push_back(k);
    return out;
}

// The hardest split: no sequence longer than a byte arrives in one piece, so a result can only
// come from what the decoder carries between calls.
std::vector<Event> decode_bytewise(const std::string& bytes) {
    InputDecoder decoder;
    std::vector<Event> out;
    // b lasts for one pass, and the view handed to feed points at it, so the decoder has to keep
    // its own copy of unfinished bytes. The explicit length of 1 also lets the zero byte through.
    for (char b : bytes)
        for (auto& k : decoder.feed(std::string_view(&b, 1)))
            out.push_back(k);
    for (auto& k : decoder.flush())
        out.push_back(k);
    return out;
}

TEST(InputDecoder, DecodesEveryCaseWhole) {
    // EXPECT rather than ASSERT, so one wrong case does not hide the ones after it; the name tells
    // which failed.
    for (const auto& c : CASES)
        EXPECT_EQ(decode_whole(c.bytes), c.expected) << c.name;
}

TEST(InputDecoder, DecodesEveryCaseFedOneByteAtATime) {
    for (const auto& c : CASES)
        EXPECT_EQ(decode_bytewise(c.bytes), c.expected) << c.name;
}

// Any cut of the input into two reads decodes the same.
TEST(InputDecoder, DecodesEveryCaseCutAnywhere) {
    for (const auto& c : CASES) {
        // Both parts hold at least one byte: "\x1b[Z" is cut after 1 and after 2, and a case of a
        // single byte is not cut at all.
        for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
            // A new decoder for each cut, so that nothing left from one try can change the next.
            InputDecoder decoder;
            auto out = decoder.feed(std::string_view(c.bytes).substr(0, cut));
            for (auto& k : decoder.feed(std::string_view(c.bytes).substr(cut)))
                out.push_back(k);
            for (auto& k : decoder.flush())
                out.push_back(k);
            EXPECT_EQ(out, c.expected) << c.name << " cut after " << cut;
        }
    }
}

// Runs the cases back to back through one decoder, which shows that a finished or malformed
// sequence leaves no state behind to spoil the following one.
TEST(InputDecoder, DecodesAllCasesAsOneStream) {
    std::string all;
    std::vector<Event> expected;
    for (const auto& c : CASES) {
        // Cases that end unfinished need the wait to run out, which only happens at the end.
        InputDecoder probe;
        (void)probe.feed(c.bytes);
        // An unfinished end would swallow the start of the next case: "\x1b[" followed by "ab"
        // reads as a sequence ending in a, not as Alt+[ and two letters.
        if (probe.waiting()) continue;
        all += c.bytes;
        // Appended together with the bytes, so both lists skip the same cases and stay in step.
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    }
    EXPECT_EQ(decode_whole(all), expected);
    EXPECT_EQ(decode_bytewise(all), expected);
}

// An escape byte alone may be the Esc key or the start of a longer sequence, and the bytes cannot
// tell which. The test takes both ways out: more input turns it into an arrow key, flush turns it
// into Esc.
TEST(InputDecoder, EscWaitsForTheCallerToDecide) {
    InputDecoder decoder;
    EXPECT_TRUE(decoder.feed("\x1b").empty());
    EXPECT_TRUE(decoder.waiting());
    // The rest arrives before the wait ran out: one key, not Esc plus characters.
    EXPECT_EQ(decoder.feed("[A"), std::vector<Event>{key(KeyCode::Up)});
    // The finished key clears the pending state, so a caller that asks waiting has no reason to
    // start another wait.
    EXPECT_FALSE(decoder.waiting());

    EXPECT_TRUE(decoder.feed("\x1b").empty());
    EXPECT_EQ(decoder.flush(), std::vector<Event>{key(KeyCode::Esc)});
    // Bytes after the decision are keys of their own.
    EXPECT_EQ(decoder.feed("[A"), (std::vector<Event>{char_key("["), char_key("A")}));
    EXPECT_FALSE(decoder.waiting());
    // With nothing pending flush gives no events, so calling it once too often does not invent a
    // key.
    EXPECT_TRUE(decoder.flush().empty());
}

// Keys whose end is certain from the bytes come straight from feed, so typing is not delayed by
// the wait that a lone escape needs.
TEST(InputDecoder, CompleteKeysComeOutWithoutAFlush) {
    InputDecoder decoder;
    EXPECT_EQ(decoder.feed("q\x1b[1;5C"),
              (std::vector<Event>{char_key("q"), key(KeyCode::Right, CTRL)}));
    EXPECT_FALSE(decoder.waiting());
    EXPECT_EQ(decoder.feed("\xE4\xB8"), std::vector<Event>{});
    // Waiting covers an unfinished UTF-8 character as well as an escape: two of the three bytes
    // have arrived. The third completes it below, whereas a flush at this point would drop them,
    // as the table's truncated case expects.
    EXPECT_TRUE(decoder.waiting());
    EXPECT_EQ(decoder.feed("\xAD"), std::vector<Event>{char_key("\xE4\xB8\xAD")});
}

}  // namespace
}  // namespace hostlark::term
