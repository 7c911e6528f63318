#include "term/diff.h"

#include <charconv>
#include <optional>

#include "text/utf8.h"

namespace hostlark::term {
namespace {

void append_number(std::string& out, unsigned value) {
    char digits[8];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void append_rgb(std::string& out, std::string_view prefix, Rgb c) {
    out += prefix;
    append_number(out, c.r);
    out += ';';
    append_number(out, c.g);
    out += ';';
    append_number(out, c.b);
}

bool is_wide_symbol(const std::string& symbol) {
    if (symbol.size() == 1) return false;
    return text_width(symbol) >= 2;
}

// Columns the terminal moves for `symbol`, or -1 when it is not one printable character
// followed by zero-width ones. Buffer::set_string never stores such a symbol, but a cell
// written directly could; sending it would put the cursor somewhere this writer does not
// expect.
int symbol_columns(std::string_view symbol) {
    if (symbol.size() == 1) {
        auto b = static_cast<unsigned char>(symbol[0]);
        return b >= 0x20 && b < 0x7F ? 1 : -1;
    }
    int columns = -1;
    for (std::size_t pos = 0; pos < symbol.size();) {
        const DecodedChar c = decode_utf8(symbol, pos);
        const int w = code_point_width(c.code_point);
        if (w < 0 || (pos == 0) != (w > 0)) return -1;
        if (pos == 0) columns = w;
        pos += c.length;
    }
    return columns;
}

// Frames smaller than this are a few cells (a clock tick, a probe result): no terminal shows
// them half-drawn, so they go without the synchronized-output marks.
constexpr std::size_t SYNC_THRESHOLD = 256;

class FrameWriter {
  public:
    explicit FrameWriter(const WriterState& state) : state_(state) {}
    std::string& out() { return out_; }
    const WriterState& state() const { return state_; }

    void move_to(std::uint16_t x, std::uint16_t y) {
        if (state_.cursor_known && y == state_.cursor_y && x == state_.cursor_x) return;
        if (state_.cursor_known && y == state_.cursor_y && x > state_.cursor_x) {
            out_ += "\x1b[";
            if (x - state_.cursor_x > 1)
                append_number(out_, static_cast<unsigned>(x - state_.cursor_x));
            out_ += 'C';
        } else {
            out_ += "\x1b[";
            append_number(out_, y + 1u);
            out_ += ';';
            append_number(out_, x + 1u);
            out_ += 'H';
        }
        state_.cursor_known = true;
        state_.cursor_x = x;
        state_.cursor_y = y;
    }

    void set_pen(const Cell& c) {
        const std::size_t params = out_.size() + 2;
        out_ += "\x1b[";
        auto separate = [&] {
            if (out_.size() > params) out_ += ';';
        };
        if (c.bold != state_.bold) {
            separate();
            out_ += c.bold ? "1" : "22";
        }
        if (c.fg != state_.fg) {
            separate();
            if (c.fg)
                append_rgb(out_, "38;2;", *c.fg);
            else
                out_ += "39";
        }
        if (c.bg != state_.bg) {
            separate();
            if (c.bg)
                append_rgb(out_, "48;2;", *c.bg);
            else
                out_ += "49";
        }
        if (out_.size() == params)
            out_.resize(params - 2);  // nothing changed: no SGR at all
        else
            out_ += 'm';
        state_.fg = c.fg;
        state_.bg = c.bg;
        state_.bold = c.bold;
    }

    void put(std::string_view symbol, std::uint16_t width) {
        out_ += symbol;
        // Past the last column the terminal waits to wrap; the next cell is on a later row and
        // gets an absolute move, so the cursor is never trusted there.
        state_.cursor_x = static_cast<std::uint16_t>(state_.cursor_x + width);
    }

  private:
    std::string out_;
    WriterState state_;
};

}  // namespace

std::string diff_frames(const Buffer& previous, const Buffer& next, bool full, WriterState& state) {
    const Rect area = next.area();
    const bool whole = full || previous.area() != area;
    Buffer blank;
    const Buffer* base = &previous;
    if (whole) {
        // After a clear every cell is blank, so the clear plus a diff against blank cells
        // writes exactly the cells that are not blank.
        blank.resize(area);
        base = &blank;
    }

    if (whole) state = WriterState{};  // the clear below resets the pen; the cursor is unknown
    FrameWriter writer(state);
    if (whole) writer.out() += "\x1b[0m\x1b[2J";
    for (std::uint16_t y = area.y; y < area.bottom(); ++y) {
        bool covered = false;  // this cell is the right half of a wide character
        for (std::uint16_t x = area.x; x < area.right(); ++x) {
            const Cell& cell = next.cell(x, y);
            if (covered) {
                covered = false;
                continue;
            }
            bool has_right = x + 1 < area.right();
            bool wide =
                has_right && next.cell(x + 1, y).symbol.empty() && is_wide_symbol(cell.symbol);
            bool dirty =
                cell != base->cell(x, y) || (wide && next.cell(x + 1, y) != base->cell(x + 1, y));
            covered = wide;
            if (!dirty) continue;
            // A continuation without its wide character, a wide character without room for
            // its right half, or anything but one printable character would shift the row
            // on screen: such a cell is shown as a space.
            const Cell* shown = &cell;
            Cell patched;
            if (symbol_columns(cell.symbol) != (wide ? 2 : 1)) {
                patched = cell;
                patched.symbol = wide ? "  " : " ";
                shown = &patched;
            }
            writer.move_to(x, y);
            writer.set_pen(*shown);
            writer.put(shown->symbol, wide ? 2 : 1);
        }
    }

    state = writer.state();
    std::string& body = writer.out();
    if (body.size() < SYNC_THRESHOLD) return std::move(body);
    std::string out;
    out.reserve(body.size() + 16);
    out += "\x1b[?2026h";
    out += body;
    out += "\x1b[?2026l";
    return out;
}

std::string diff_frames(const Buffer& previous, const Buffer& next, bool full) {
    constexpr std::string_view OPEN = "\x1b[?2026h", CLOSE = "\x1b[?2026l";
    WriterState state;
    std::string body = diff_frames(previous, next, full, state);
    if (body.empty()) return {};
    if (body.starts_with(OPEN))
        body = body.substr(OPEN.size(), body.size() - OPEN.size() - CLOSE.size());
    return std::string(OPEN) + body + "\x1b[0m" + std::string(CLOSE);
}

}  // namespace hostlark::term
