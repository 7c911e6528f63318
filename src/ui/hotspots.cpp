/*
 * Finds the key hints in a frame already drawn and turns them into places to click.
 * add_hint_hotspots reads the cells back row by row, key_named turns the bracketed text into a key
 * event, and hotspot_at later looks up the cell under the mouse. Because the scan works on drawn
 * cells, it has to run after everything that may cover a hint.
 */
#include "ui/hotspots.h"

#include <array>
#include <string>
#include <utility>

#include "text/utf8.h"
#include "ui/drawing.h"

namespace hostlark::ui {
namespace {

// A hint's name is short; a longer bracketed text is something else.
constexpr std::size_t MAX_KEY_NAME_CELLS = 16;

}  // namespace

// The pointer is into `hotspots`, so it holds only until that vector changes or goes away; null
// when no area holds the cell.
const Hotspot* hotspot_at(const std::vector<Hotspot>& hotspots, std::uint16_t column,
                          std::uint16_t row) {
    for (auto it = hotspots.rbegin(); it != hotspots.rend(); ++it)
        if (it->area.contains(column, row)) return &*it;
    return nullptr;
}

std::optional<term::KeyEvent> key_named(std::string_view name) {
    // A slash in first place is kept, so that "/" still names the slash key.
    if (const auto slash = name.find('/'); slash != std::string_view::npos && slash > 0)
        name = name.substr(0, slash);
    using term::KeyCode;
    static constexpr std::array<std::pair<std::string_view, KeyCode>, 12> NAMED{{
        {"Enter", KeyCode::Enter},
        {"Esc", KeyCode::Esc},
        {"Tab", KeyCode::Tab},
        {"PgUp", KeyCode::PageUp},
        {"PgDn", KeyCode::PageDown},
        {"Home", KeyCode::Home},
        {"End", KeyCode::End},
        {"←", KeyCode::Left},
        {"→", KeyCode::Right},
        {"↑", KeyCode::Up},
        {"↓", KeyCode::Down},
        {"Del", KeyCode::Delete},
    }};
    for (const auto& [text, code] : NAMED)
        if (name == text) return term::key(code);
    if (name == "Space") return term::char_key(" ");
    // "F1" gives 1 and "F12" gives 12; "F0", "F13" and "Fx" name no key. A lone "F" is too short
    // for this branch and is read as a character below.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        if (n < 1 || n > 12) return std::nullopt;
        term::KeyEvent k = term::key(KeyCode::F);
        k.f_number = static_cast<std::uint8_t>(n);
        return k;
    }
    // The first character must use up the whole name: "q" passes, "↑↓" does not, as its first
    // character takes three of the six bytes. Blanks, control characters and those without width
    // are refused too.
    const DecodedChar c = decode_utf8(name, 0);
    if (c.length == name.size() && c.code_point > 0x20 && code_point_width(c.code_point) > 0)
        return term::char_key(std::string(name));
    return std::nullopt;
}

void add_hint_hotspots(const term::Buffer& buf, term::Rect area, const Theme& theme,
                       std::vector<Hotspot>& out) {
    // Clipped to the buffer, so that the cell reads below stay inside it.
    area = area.intersection(buf.area());
    auto is_hint_colour = [&](const term::Cell& cell) {
        return cell.fg == rgb(theme.text_dim) || cell.fg == rgb(theme.separator);
    };
    for (std::uint16_t y = area.top(); y < area.bottom(); ++y) {
        std::uint16_t x = area.left();
        while (x < area.right()) {
            const term::Cell& open = buf.cell(x, y);
            if (open.symbol != "[" || !is_hint_colour(open)) {
                ++x;
                continue;
            }
            std::string name;
            auto close = static_cast<std::uint16_t>(x + 1);
            // Reads at most 16 cells of name, then expects the "]" in the next one.
            while (close < area.right() && buf.cell(close, y).symbol != "]" &&
                   static_cast<std::size_t>(close - x) <= MAX_KEY_NAME_CELLS)
                name += buf.cell(close++, y).symbol;
            // Moves on by one cell only, so that a "[" inside the rejected text still gets its own
            // try.
            if (close >= area.right() || buf.cell(close, y).symbol != "]") {
                ++x;
                continue;
            }
            // The label runs to two blanks in a row, the next hint or the end of the area.
            auto end = static_cast<std::uint16_t>(close + 1);
            // `last` is the last cell that is not blank, so a trailing blank takes no clicks. For
            // "[Enter] save   [q] quit" from column 0, `close` is 6, the scan stops at 12 and
            // `last` is 11: an area 12 wide.
            std::uint16_t last = close;
            while (end < area.right()) {
                const std::string& s = buf.cell(end, y).symbol;
                if (s == "[") break;
                if (s == " " && end + 1 < area.right() && buf.cell(end + 1, y).symbol == " ") break;
                if (s != " ") last = end;
                ++end;
            }
            if (auto key = key_named(name))
                out.push_back(Hotspot{term::Rect{x, y, static_cast<std::uint16_t>(last + 1 - x), 1},
                                      click::Key{std::move(*key)}});
            // Goes past the label even when the name gave no key. `end` is beyond the "]", so the
            // scan always advances, and it may rest on the "[" of the next hint.
            x = end;
        }
    }
}

}  // namespace hostlark::ui
