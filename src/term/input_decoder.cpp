#include "term/input_decoder.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "text/utf8.h"

namespace hostlark::term {
namespace {

constexpr char ESC = '\x1b';
// No key is sent as a longer sequence: a longer one is garbage, whether it arrives whole or in
// pieces, and is skipped to its end without being kept.
constexpr std::size_t MAX_SEQUENCE = 64;

using Skip = InputDecoder::Skip;

struct Step {
    enum class Kind { Key, Drop, Incomplete, Overlong };
    Kind kind = Kind::Drop;
    std::size_t used = 0;
    Event event;             // for Key: a key or a mouse report
    Skip skip = Skip::None;  // for Overlong: where the rest of the sequence is
};

Step key_step(Event event, std::size_t used) {
    return Step{Step::Kind::Key, used, std::move(event)};
}
Step drop(std::size_t used) {
    return Step{Step::Kind::Drop, used, {}};
}
Step incomplete() {
    return Step{Step::Kind::Incomplete, 0, {}};
}
// All of `in` is an unfinished sequence: a key still arriving, or garbage when it is already
// too long for its final byte to make a key.
Step unfinished(std::string_view in, bool final, Skip rest) {
    if (final) return drop(in.size());
    if (in.size() >= MAX_SEQUENCE) return Step{Step::Kind::Overlong, in.size(), {}, rest};
    return incomplete();
}

bool is_csi_parameter(char c) {
    return c >= 0x30 && c <= 0x3F;
}
bool is_csi_intermediate(char c) {
    return c >= 0x20 && c <= 0x2F;
}
bool is_final_byte(char c) {
    return c >= 0x40 && c <= 0x7E;
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

KeyEvent f_key(int n, Modifiers m = {}) {
    KeyEvent k = key(KeyCode::F, m);
    k.f_number = static_cast<std::uint8_t>(n);
    return k;
}

// xterm and kitty send 1 + a bit mask: 1 Shift, 2 Alt, 4 Control. xterm's 8 (Meta) and
// kitty's 8 (Super) and 32 (Meta) are taken as Alt; the lock bits (64, 128) mean nothing here.
Modifiers modifiers_from(int param) {
    int bits = param > 1 ? param - 1 : 0;
    return Modifiers{(bits & 1) != 0, (bits & 4) != 0, (bits & 42) != 0};
}

// The kitty keyboard protocol's event types: 1 press, 2 repeat, 3 release.
std::optional<KeyKind> kind_from(int type) {
    switch (type) {
        case 0:  // absent
        case 1:
            return KeyKind::Press;
        case 2:
            return KeyKind::Repeat;
        case 3:
            return KeyKind::Release;
        default:
            return std::nullopt;
    }
}

bool is_continuation(unsigned char b) {
    return b >= 0x80 && b <= 0xBF;
}

std::size_t utf8_length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

Step parse_utf8(std::string_view in, bool final) {
    auto lead = static_cast<unsigned char>(in[0]);
    std::size_t len = utf8_length(lead);
    if (len == 0) return drop(1);
    std::size_t have = std::min(len, in.size());
    for (std::size_t i = 1; i < have; ++i)
        if (!is_continuation(static_cast<unsigned char>(in[i]))) return drop(1);
    if (have < len) return final ? drop(have) : incomplete();
    const DecodedChar c = decode_utf8(in.substr(0, len), 0);
    if (c.length != len || c.code_point < 0) return drop(1);
    if (c.code_point >= 0x80 && c.code_point <= 0x9F) return drop(len);  // C1 controls
    return key_step(char_key(std::string(in.substr(0, len))), len);
}

// One key that does not start with ESC.
Step parse_plain(std::string_view in, bool final) {
    auto b = static_cast<unsigned char>(in[0]);
    switch (b) {
        case '\r':
        case '\n':
            return key_step(key(KeyCode::Enter), 1);
        case '\t':
            return key_step(key(KeyCode::Tab), 1);
        case 0x7F:
        case 0x08:
            return key_step(key(KeyCode::Backspace), 1);
        case 0x00:
            return key_step(char_key(" ", {.control = true}), 1);
        default:
            break;
    }
    if (b >= 0x01 && b <= 0x1A)
        return key_step(char_key(std::string(1, static_cast<char>('a' + b - 1)), {.control = true}),
                        1);
    if (b >= 0x1C && b <= 0x1F) {
        static constexpr char CONTROL_PUNCTUATION[] = "\\]^_";
        return key_step(char_key(std::string(1, CONTROL_PUNCTUATION[b - 0x1C]), {.control = true}),
                        1);
    }
    if (b < 0x80) return key_step(char_key(std::string(1, static_cast<char>(b))), 1);
    return parse_utf8(in, final);
}

// Parameters of a CSI sequence: numbers separated by ';', each with optional sub-parameters
// after ':'; an empty one means "default" (0).
using CsiParams = std::vector<std::vector<int>>;
std::optional<CsiParams> csi_params(std::string_view text) {
    CsiParams params;
    if (text.empty()) return params;
    params.emplace_back(1, 0);
    for (char c : text) {
        if (c == ';') {
            params.emplace_back(1, 0);
        } else if (c == ':') {
            params.back().push_back(0);
        } else if (c >= '0' && c <= '9') {
            int& value = params.back().back();
            value = std::min(value * 10 + (c - '0'), 0x110000);  // past Unicode stays past
        } else {
            return std::nullopt;  // private markers: nothing we asked for
        }
    }
    return params;
}

int param(const CsiParams& params, std::size_t index, std::size_t sub = 0) {
    if (index >= params.size() || sub >= params[index].size()) return 0;
    return params[index][sub];
}

// A key of the kitty keyboard protocol: CSI code[:shifted[:base]] ; modifiers[:kind] ; text u.
// The character is the text when it is sent, else the shifted code with Shift held, else the
// code.
std::optional<KeyEvent> kitty_key(const CsiParams& params, Modifiers m) {
    const int code = param(params, 0);
    switch (code) {
        case 13:
            return key(KeyCode::Enter, m);
        case 9:
            return key(m.shift ? KeyCode::BackTab : KeyCode::Tab, m);
        case 8:
        case 127:
            return key(KeyCode::Backspace, m);
        case 27:
            return key(KeyCode::Esc, m);
        default:
            break;
    }
    std::string text;
    auto append = [&text](int cp) {
        // Controls, surrogates and the protocol's private-use codes for keys such as Caps Lock
        // are no characters to type.
        if (code_point_width(cp) < 0 || (cp >= 0xD800 && cp <= 0xDFFF) ||
            (cp >= 0xE000 && cp <= 0xF8FF))
            return false;
        append_utf8(text, cp);
        return true;
    };
    const int shifted = param(params, 0, 1);
    if (params.size() >= 3) {
        for (int cp : params[2])
            if (!append(cp)) return std::nullopt;
    } else if (!append(m.shift && shifted != 0 ? shifted : code)) {
        return std::nullopt;
    }
    return char_key(std::move(text), m);
}

std::optional<KeyEvent> tilde_key(int code, Modifiers m) {
    switch (code) {
        case 1:
        case 7:
            return key(KeyCode::Home, m);
        case 2:
            return key(KeyCode::Insert, m);
        case 3:
            return key(KeyCode::Delete, m);
        case 4:
        case 8:
            return key(KeyCode::End, m);
        case 5:
            return key(KeyCode::PageUp, m);
        case 6:
            return key(KeyCode::PageDown, m);
        default:
            break;
    }
    if (code >= 11 && code <= 15) return f_key(code - 10, m);
    if (code >= 17 && code <= 21) return f_key(code - 11, m);
    if (code >= 23 && code <= 26) return f_key(code - 12, m);
    if (code >= 28 && code <= 29) return f_key(code - 13, m);
    if (code >= 31 && code <= 34) return f_key(code - 14, m);
    return std::nullopt;
}

// The keys that both CSI and SS3 end with a letter.
std::optional<KeyEvent> letter_key(char final_byte, Modifiers m) {
    switch (final_byte) {
        case 'A':
            return key(KeyCode::Up, m);
        case 'B':
            return key(KeyCode::Down, m);
        case 'C':
            return key(KeyCode::Right, m);
        case 'D':
            return key(KeyCode::Left, m);
        case 'H':
            return key(KeyCode::Home, m);
        case 'F':
            return key(KeyCode::End, m);
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return f_key(final_byte - 'P' + 1, m);
        default:
            return std::nullopt;
    }
}

// The button byte of a mouse report: the low two bits and 64 and 128 pick the button, 4, 8 and
// 16 are Shift, Alt (Meta) and Control, 32 marks a motion with the button held.
MouseEvent mouse_from(int code, int column, int row, bool released) {
    MouseEvent m;
    const int low = code & 3;
    if (code & 64) {
        static constexpr MouseButton WHEELS[] = {MouseButton::WheelUp, MouseButton::WheelDown,
                                                 MouseButton::WheelLeft, MouseButton::WheelRight};
        m.button = WHEELS[low];
    } else if (code & 128) {
        m.button = MouseButton::Other;
    } else {
        static constexpr MouseButton BUTTONS[] = {MouseButton::Left, MouseButton::Middle,
                                                  MouseButton::Right, MouseButton::Other};
        m.button = BUTTONS[low];
    }
    m.action = released      ? MouseAction::Release
               : (code & 32) ? MouseAction::Drag
                             : MouseAction::Press;
    m.modifiers = Modifiers{(code & 4) != 0, (code & 16) != 0, (code & 8) != 0};
    // Reports count from 1; a position past the screen's largest is kept at the largest.
    m.column = static_cast<std::uint16_t>(std::clamp(column - 1, 0, int{UINT16_MAX}));
    m.row = static_cast<std::uint16_t>(std::clamp(row - 1, 0, int{UINT16_MAX}));
    return m;
}

// `in` starts with ESC [ <: a mouse report in the SGR form, "CSI < button ; column ; row M" for
// a press or a motion and the same ending in "m" for a release. Nothing when it is not one
// (yet): a sequence still arriving or another private one is left to the CSI rules.
std::optional<Step> parse_sgr_mouse(std::string_view in) {
    std::size_t i = 3;
    while (i < in.size() && (is_digit(in[i]) || in[i] == ';'))
        ++i;
    if (i == in.size() || (in[i] != 'M' && in[i] != 'm')) return std::nullopt;
    const std::size_t used = i + 1;
    if (used > MAX_SEQUENCE) return std::nullopt;
    auto params = csi_params(in.substr(3, i - 3));
    if (!params || params->size() != 3) return drop(used);
    return key_step(
        mouse_from(param(*params, 0), param(*params, 1), param(*params, 2), in[i] == 'm'), used);
}

// `in` starts with ESC [ M: a mouse report in the old form, three bytes of 32 + the button,
// the column and the row, sent by terminals that do not know the SGR form. A release there
// does not say which button.
Step parse_x10_mouse(std::string_view in, bool final) {
    if (in.size() < 6) return final ? drop(in.size()) : incomplete();
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(in[k]) - 32; };
    const int code = byte(3);
    if (code < 0) return drop(3);
    const bool released = (code & 3) == 3 && (code & (64 | 32)) == 0;
    return key_step(mouse_from(released ? 0 : code, byte(4), byte(5), released), 6);
}

// `in` starts with ESC [.
Step parse_csi(std::string_view in, bool final) {
    if (in.size() == 2) return final ? key_step(char_key("[", {.alt = true}), 2) : incomplete();
    if (in[2] == '<')
        if (auto report = parse_sgr_mouse(in)) return std::move(*report);
    if (in[2] == 'M') return parse_x10_mouse(in, final);
    if (in[2] == '[') {
        // The Linux console's F1 to F5: ESC [ [ A..E.
        if (in.size() < 4) return final ? drop(in.size()) : incomplete();
        if (in[3] >= 'A' && in[3] <= 'E') return key_step(f_key(in[3] - 'A' + 1), 4);
        return drop(4);
    }
    std::size_t i = 2;
    while (i < in.size() && is_csi_parameter(in[i]))
        ++i;
    std::size_t params_end = i;
    while (i < in.size() && is_csi_intermediate(in[i]))
        ++i;
    if (i == in.size())
        return unfinished(in, final,
                          params_end == i ? Skip::CsiParameters : Skip::CsiIntermediates);
    char final_byte = in[i];
    if (!is_final_byte(final_byte)) return drop(i);
    std::size_t used = i + 1;
    if (params_end != i || used > MAX_SEQUENCE) return drop(used);
    auto params = csi_params(in.substr(2, params_end - 2));
    if (!params) return drop(used);
    // Only kitty keys carry alternate codes (after the first parameter's ':').
    if (final_byte != 'u' && !params->empty() && (*params)[0].size() > 1) return drop(used);
    Modifiers m = modifiers_from(param(*params, 1));
    auto kind = kind_from(param(*params, 1, 1));
    if (!kind) return drop(used);
    std::optional<KeyEvent> k;
    if (final_byte == '~') {
        if (!params->empty()) k = tilde_key(param(*params, 0), m);
    } else if (final_byte == 'Z') {
        k = key(KeyCode::BackTab, m);
    } else if (final_byte == 'u') {
        if (!params->empty()) k = kitty_key(*params, m);
    } else {
        k = letter_key(final_byte, m);
    }
    if (!k) return drop(used);
    k->kind = *kind;
    return key_step(std::move(*k), used);
}

// `in` starts with ESC O.
Step parse_ss3(std::string_view in, bool final) {
    if (in.size() == 2) return final ? key_step(char_key("O", {.alt = true}), 2) : incomplete();
    std::size_t i = 2;
    int param = 0;
    while (i < in.size() && is_digit(in[i]))
        param = std::min(param * 10 + (in[i++] - '0'), 1000);
    if (i == in.size()) return unfinished(in, final, Skip::Ss3Digits);
    char final_byte = in[i];
    if (!is_final_byte(final_byte)) {
        if (i == 2) return key_step(char_key("O", {.alt = true}), 2);
        return drop(i);
    }
    if (i + 1 > MAX_SEQUENCE) return drop(i + 1);
    Modifiers m = modifiers_from(param);
    if (final_byte == 'M') return key_step(key(KeyCode::Enter, m), i + 1);
    auto k = letter_key(final_byte, m);
    if (!k) return drop(i + 1);
    return key_step(std::move(*k), i + 1);
}

Step parse(std::string_view in, bool final) {
    if (in[0] != ESC) return parse_plain(in, final);
    if (in.size() == 1) return final ? key_step(key(KeyCode::Esc), 1) : incomplete();
    if (in[1] == '[') return parse_csi(in, final);
    if (in[1] == 'O') return parse_ss3(in, final);
    // ESC ESC: the first is a key of its own and the second starts afresh.
    if (in[1] == ESC) return key_step(key(KeyCode::Esc), 1);
    Step inner = parse_plain(in.substr(1), final);
    if (inner.kind == Step::Kind::Incomplete) return inner;
    inner.used += 1;
    // A plain step is a key whenever it is not a drop.
    if (auto* k = std::get_if<KeyEvent>(&inner.event)) k->modifiers.alt = true;
    return inner;
}

// Bytes of `in` that still belong to a garbage sequence being skipped, by the same rules that
// end a sequence parsed whole; `skip` becomes None where it ends.
std::size_t skip_rest(std::string_view in, Skip& skip) {
    std::size_t i = 0;
    while (i < in.size()) {
        const char c = in[i];
        const bool more = skip == Skip::Ss3Digits       ? is_digit(c)
                          : skip == Skip::CsiParameters ? is_csi_parameter(c)
                                                        : is_csi_intermediate(c);
        if (more) {
            ++i;
        } else if (skip == Skip::CsiParameters && is_csi_intermediate(c)) {
            skip = Skip::CsiIntermediates;
            ++i;
        } else {
            skip = Skip::None;
            return is_final_byte(c) ? i + 1 : i;
        }
    }
    return i;
}

}  // namespace

std::vector<Event> InputDecoder::feed(std::string_view bytes) {
    pending_.append(bytes);
    return decode(false);
}

std::vector<Event> InputDecoder::flush() {
    return decode(true);
}

std::vector<Event> InputDecoder::decode(bool final) {
    std::vector<Event> out;
    std::string_view in = pending_;
    std::size_t pos = 0;
    while (pos < in.size()) {
        if (skip_ != Skip::None) {
            pos += skip_rest(in.substr(pos), skip_);
            continue;
        }
        Step step = parse(in.substr(pos), final);
        if (step.kind == Step::Kind::Incomplete) break;
        if (step.kind == Step::Kind::Key) out.push_back(std::move(step.event));
        if (step.kind == Step::Kind::Overlong) skip_ = step.skip;
        pos += step.used;
    }
    pending_.erase(0, pos);
    // The wait ran out: whatever was being skipped has ended.
    if (final) skip_ = Skip::None;
    return out;
}

}  // namespace hostlark::term
