#include "term/diff.h"

#include <charconv>
#include <optional>

namespace hostlark::term {
namespace {

struct Pen {
    std::optional<Rgb> fg;
    std::optional<Rgb> bg;
    bool bold = false;
};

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

class FrameWriter {
public:
    explicit FrameWriter(std::uint16_t screen_right) : screen_right_(screen_right) {}

    std::string& out() { return out_; }

    void move_to(std::uint16_t x, std::uint16_t y) {
        if (cursor_known_ && y == cursor_y_ && x == cursor_x_) return;
        if (cursor_known_ && y == cursor_y_ && x > cursor_x_) {
            out_ += "\x1b[";
            if (x - cursor_x_ > 1) append_number(out_, static_cast<unsigned>(x - cursor_x_));
            out_ += 'C';
        } else {
            out_ += "\x1b[";
            append_number(out_, y + 1u);
            out_ += ';';
            append_number(out_, x + 1u);
            out_ += 'H';
        }
        cursor_known_ = true;
        cursor_x_ = x;
        cursor_y_ = y;
    }

    void set_pen(const Cell& c) {
        const std::size_t params = out_.size() + 2;
        out_ += "\x1b[";
        auto separate = [&] {
            if (out_.size() > params) out_ += ';';
        };
        if (c.bold != pen_.bold) {
            separate();
            out_ += c.bold ? "1" : "22";
        }
        if (c.fg != pen_.fg) {
            separate();
            if (c.fg)
                append_rgb(out_, "38;2;", *c.fg);
            else
                out_ += "39";
        }
        if (c.bg != pen_.bg) {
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
        pen_ = Pen{c.fg, c.bg, c.bold};
    }

    void put(std::string_view symbol, std::uint16_t width) {
        out_ += symbol;
        cursor_x_ = static_cast<std::uint16_t>(cursor_x_ + width);
        // At the right edge the terminal waits to wrap; where the cursor then sits differs
        // between terminals, so the next cell gets an absolute move.
        if (cursor_x_ >= screen_right_) cursor_known_ = false;
    }

private:
    std::string out_;
    std::uint16_t screen_right_;
    bool cursor_known_ = false;
    std::uint16_t cursor_x_ = 0, cursor_y_ = 0;
    Pen pen_;
};

}  // namespace

std::string diff_frames(const Buffer& previous, const Buffer& next, bool full) {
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

    FrameWriter writer(area.right());
    if (whole) writer.out() += "\x1b[0m\x1b[2J";
    static const Cell SPACE{};
    for (std::uint16_t y = area.y; y < area.bottom(); ++y) {
        bool covered = false;  // this cell is the right half of a wide character
        for (std::uint16_t x = area.x; x < area.right(); ++x) {
            const Cell& cell = next.cell(x, y);
            if (covered) {
                covered = false;
                continue;
            }
            bool has_right = x + 1 < area.right();
            bool wide = is_wide_symbol(cell.symbol) && has_right && next.cell(x + 1, y).symbol.empty();
            bool dirty = cell != base->cell(x, y) ||
                         (wide && next.cell(x + 1, y) != base->cell(x + 1, y));
            covered = wide;
            if (!dirty) continue;
            // A continuation without its wide character, or a wide character without room
            // for its right half, would shift the row on screen: such a cell is a space.
            const Cell* shown = &cell;
            Cell patched;
            if (cell.symbol.empty() || (!wide && is_wide_symbol(cell.symbol))) {
                patched = cell;
                patched.symbol = SPACE.symbol;
                shown = &patched;
            }
            writer.move_to(x, y);
            writer.set_pen(*shown);
            writer.put(shown->symbol, wide ? 2 : 1);
        }
    }

    std::string& body = writer.out();
    if (body.empty()) return {};
    std::string out;
    out.reserve(body.size() + 20);
    out += "\x1b[?2026h";
    out += body;
    out += "\x1b[0m\x1b[?2026l";
    return out;
}

}  // namespace hostlark::term
