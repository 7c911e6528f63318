#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "term/buffer.h"
#include "term/encoder.h"
#include "term/pen.h"
#include "text/grapheme.h"
#include "text/utf8.h"

namespace hostlark::term {

// A tiny terminal: just the sequences the frame writer and the session emit. Anything else,
// a control byte in text, or a write or move past an edge is recorded as an error, so the
// writer is checked by the effect of its bytes rather than their exact spelling.
//
// Like xterm, a character written into the last column leaves the cursor there, waiting to
// wrap. Terminals disagree on what relative moves and erases do from that state, so the
// model takes only a carriage return or an absolute move out of it and records anything
// else as an error.
class ScreenModel {
  public:
    explicit ScreenModel(Rect area) : screen(area) {}

    Buffer screen;
    std::vector<std::string> errors;
    // Counters for the economy checks.
    int cells_written = 0;
    int moves = 0;
    int sgr_count = 0;
    int clears = 0;
    int erases = 0;  // erase-character and erase-to-end-of-line sequences
    // Private modes as last set.
    std::optional<bool> synchronized, alternate_screen, cursor_visible;

    void apply(std::string_view bytes) {
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            if (bytes[pos] == '\x1b') {
                pos = apply_escape(bytes, pos);
            } else if (bytes[pos] == '\r') {
                ++moves;
                cursor_x_ = 0;
                wrap_pending_ = false;
                last_.reset();
                ++pos;
            } else {
                pos = apply_text(bytes, pos);
            }
        }
    }

    bool pen_is_default() const { return !fg_ && !bg_ && !bold_ && !reverse_ && !underline_; }

    // How the model records a colour sent by index (38;5;n, or one of the sixteen ANSI codes):
    // as a made-up colour, the same for both ways of sending the sixteen.
    static Rgb indexed_colour(int index) {
        return Rgb{static_cast<std::uint8_t>(index), 0x1d, 0xe5};
    }
    static std::optional<Rgb> recorded(const Colour& c) {
        switch (c.kind) {
            case Colour::Kind::Default:
                return std::nullopt;
            case Colour::Kind::Direct:
                return c.rgb;
            case Colour::Kind::Indexed:
                return indexed_colour(c.index);
        }
        return std::nullopt;
    }

    bool reversed(std::uint16_t x, std::uint16_t y) const { return attrs(x, y) & REVERSE; }
    bool underlined(std::uint16_t x, std::uint16_t y) const { return attrs(x, y) & UNDERLINE; }

    // Where the pen differs from what `colours` sends for `state`, or "".
    std::string pen_mismatch(const WriterState& state, const ColourMap& colours) const {
        const Pen pen = colours.pen(state.fg, state.bg, state.bold);
        if (recorded(pen.fg) != fg_ || recorded(pen.bg) != bg_ || pen.bold != bold_ ||
            pen.reverse != reverse_ || pen.underline != underline_)
            return "the pen differs from what the writer's state is sent as";
        return "";
    }

    // The first cell where the model differs from `frame` as `colours` sends it, or "".
    std::string mismatch_sent(const Buffer& frame, const ColourMap& colours) const {
        if (frame.area() != screen.area()) return "areas differ";
        const Rect a = screen.area();
        for (std::uint16_t y = a.y; y < a.bottom(); ++y)
            for (std::uint16_t x = a.x; x < a.right(); ++x) {
                const Cell& want = frame.cell(x, y);
                const Cell& got = screen.cell(x, y);
                const Pen pen = colours.pen(want.fg, want.bg, want.bold);
                const std::string where = "cell " + std::to_string(x) + "," + std::to_string(y);
                if (want.symbol.empty() || got.symbol.empty()) {
                    if (want.symbol != got.symbol) return where + ": the symbols differ";
                    continue;
                }
                if (got.symbol != want.symbol) return where + ": the symbols differ";
                if (got.bg != recorded(pen.bg)) return where + ": the background differs";
                if (reversed(x, y) != pen.reverse) return where + ": reverse video differs";
                if (got.symbol == " ") {
                    if (underlined(x, y)) return where + ": a blank is underlined";
                    continue;
                }
                if (got.fg != recorded(pen.fg) || got.bold != pen.bold ||
                    underlined(x, y) != pen.underline)
                    return where + ": the text's pen differs";
            }
        return "";
    }

    // Where `state` is wrong about this terminal, or "". The writer counts the cursor past the
    // last column while a wrap is pending, and may not know where the cursor is.
    std::string state_mismatch(const WriterState& state) const {
        if (state.fg != fg_ || state.bg != bg_ || state.bold != bold_) return "the pen differs";
        const std::uint16_t column = wrap_pending_ ? screen.area().right() : cursor_x_;
        if (state.cursor_known && (state.cursor_x != column || state.cursor_y != cursor_y_))
            return "the cursor is at " + std::to_string(column) + "," + std::to_string(cursor_y_) +
                   ", not " + std::to_string(state.cursor_x) + "," + std::to_string(state.cursor_y);
        return "";
    }

    // The first cell where the model differs from `expected`, with both screens, or "".
    std::string mismatch(const Buffer& expected) const {
        if (expected.area() != screen.area()) return "areas differ";
        const Rect a = screen.area();
        for (std::uint16_t y = a.y; y < a.bottom(); ++y)
            for (std::uint16_t x = a.x; x < a.right(); ++x)
                if (!same_on_screen(screen.cell(x, y), expected.cell(x, y)))
                    return "cell " + std::to_string(x) + "," + std::to_string(y) +
                           " differs\nscreen:\n" + rows(screen) + "expected:\n" + rows(expected);
        return "";
    }

    // What a viewer sees: the right half of a wide character shows the left half's colours,
    // whatever it holds, and a blank shows only its background.
    static bool same_on_screen(const Cell& a, const Cell& b) {
        if (a.symbol.empty() || b.symbol.empty()) return a.symbol == b.symbol;
        if (a.symbol == " " && b.symbol == " ") return a.bg == b.bg;
        return a == b;
    }

    static std::string rows(const Buffer& b) {
        std::string out;
        for (std::uint16_t y = b.area().y; y < b.area().bottom(); ++y)
            out += "|" + b.row_text(y) + "|\n";
        return out;
    }

  private:
    std::size_t apply_escape(std::string_view bytes, std::size_t pos) {
        if (pos + 1 >= bytes.size() || bytes[pos + 1] != '[') {
            errors.push_back("ESC not followed by [");
            return pos + 1;
        }
        std::size_t i = pos + 2;
        bool priv = i < bytes.size() && bytes[i] == '?';
        if (priv) ++i;
        std::vector<int> params;
        std::string number;
        while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
            if (bytes[i] == ';') {
                params.push_back(number.empty() ? -1 : std::stoi(number));
                number.clear();
            } else {
                number += bytes[i];
            }
            ++i;
        }
        params.push_back(number.empty() ? -1 : std::stoi(number));
        if (i >= bytes.size()) {
            errors.push_back("sequence cut off");
            return i;
        }
        char final_byte = bytes[i];
        auto param = [&](std::size_t n, int fallback) {
            return n < params.size() && params[n] >= 0 ? params[n] : fallback;
        };
        // A count of 0 means 1 for moves and erases.
        auto count = [&] { return std::max(param(0, 1), 1); };
        const Rect a = screen.area();
        if (priv) {
            if (final_byte != 'h' && final_byte != 'l')
                errors.push_back("unknown private sequence");
            bool on = final_byte == 'h';
            switch (param(0, 0)) {
                case 2026:
                    synchronized = on;
                    break;
                case 1049:
                    alternate_screen = on;
                    break;
                case 25:
                    cursor_visible = on;
                    break;
                default:
                    errors.push_back("unknown private mode " + std::to_string(param(0, 0)));
            }
        } else if (final_byte == 'H') {
            ++moves;
            const int row = param(0, 1) - 1, col = param(1, 1) - 1;
            if (row >= a.bottom() || col >= a.right()) errors.push_back("move off the screen");
            cursor_y_ = static_cast<std::uint16_t>(row);
            cursor_x_ = static_cast<std::uint16_t>(col);
            wrap_pending_ = false;
            last_.reset();
        } else if (final_byte >= 'A' && final_byte <= 'D') {
            ++moves;
            if (wrap_pending_) errors.push_back("relative move from the wrapping column");
            const int n = count();
            int x = cursor_x_, y = cursor_y_;
            if (final_byte == 'A') y -= n;
            if (final_byte == 'B') y += n;
            if (final_byte == 'C') x += n;
            if (final_byte == 'D') x -= n;
            // Terminals stop at the edge; a writer that relies on that has lost its place.
            if (x < a.x || x >= a.right() || y < a.y || y >= a.bottom())
                errors.push_back("relative move past the edge");
            cursor_x_ = static_cast<std::uint16_t>(std::clamp<int>(x, a.x, a.right() - 1));
            cursor_y_ = static_cast<std::uint16_t>(std::clamp<int>(y, a.y, a.bottom() - 1));
            last_.reset();
        } else if (final_byte == 'X' || final_byte == 'K') {
            ++erases;
            if (wrap_pending_) errors.push_back("erase from the wrapping column");
            // Terminals erase in the background colour alone: a writer that erases in reverse
            // video expects what no terminal shows.
            if (reverse_) errors.push_back("erase in reverse video");
            if (final_byte == 'K' && param(0, 0) != 0)
                errors.push_back("only an erase to the end of the line is expected");
            const int end =
                final_byte == 'K' ? a.right() : std::min<int>(cursor_x_ + count(), a.right());
            erase(cursor_x_, static_cast<std::uint16_t>(end));
            last_.reset();
        } else if (final_byte == 'J') {
            if (param(0, 0) != 2) errors.push_back("only a whole-screen clear is expected");
            ++clears;
            if (reverse_) errors.push_back("clear in reverse video");
            // Like most terminals, a clear fills with the current background.
            screen.reset();
            attrs_.clear();
            if (bg_) screen.set_style(screen.area(), Style{std::nullopt, bg_, std::nullopt});
            last_.reset();
        } else if (final_byte == 'm') {
            ++sgr_count;
            apply_sgr(params);
        } else {
            errors.push_back(std::string("unexpected final byte ") + final_byte);
        }
        return i + 1;
    }

    void apply_sgr(const std::vector<int>& params) {
        for (std::size_t n = 0; n < params.size(); ++n) {
            int p = params[n] < 0 ? 0 : params[n];
            if (p == 0) {
                fg_.reset();
                bg_.reset();
                bold_ = false;
                reverse_ = false;
                underline_ = false;
            } else if (p == 4 || p == 24) {
                underline_ = p == 4;
            } else if (p == 7 || p == 27) {
                reverse_ = p == 7;
            } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
                fg_ = indexed_colour(p >= 90 ? p - 90 + 8 : p - 30);
            } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
                bg_ = indexed_colour(p >= 100 ? p - 100 + 8 : p - 40);
            } else if ((p == 38 || p == 48) && n + 2 < params.size() && params[n + 1] == 5) {
                if (params[n + 2] < 0 || params[n + 2] > 255) errors.push_back("bad colour index");
                (p == 38 ? fg_ : bg_) = indexed_colour(params[n + 2]);
                n += 2;
            } else if (p == 1) {
                bold_ = true;
            } else if (p == 22) {
                bold_ = false;
            } else if (p == 39) {
                fg_.reset();
            } else if (p == 49) {
                bg_.reset();
            } else if ((p == 38 || p == 48) && n + 4 < params.size() && params[n + 1] == 2) {
                Rgb c{static_cast<std::uint8_t>(params[n + 2]),
                      static_cast<std::uint8_t>(params[n + 3]),
                      static_cast<std::uint8_t>(params[n + 4])};
                (p == 38 ? fg_ : bg_) = c;
                n += 4;
            } else {
                errors.push_back("unknown SGR parameter " + std::to_string(p));
            }
        }
    }

    // Overwriting or erasing half of a wide character blanks its other half, as terminals do.
    void detach(std::uint16_t x) {
        const Rect a = screen.area();
        Cell& c = screen.cell(x, cursor_y_);
        if (c.symbol.empty() && x > a.x) screen.cell(x - 1, cursor_y_).symbol = " ";
        if (!c.symbol.empty() && x + 1 < a.right() && screen.cell(x + 1, cursor_y_).symbol.empty())
            screen.cell(x + 1, cursor_y_).symbol = " ";
    }

    // Erased cells are blanks in the current background and nothing else (xterm's
    // back-colour erase, which tmux and most terminals share).
    void erase(std::uint16_t from, std::uint16_t to) {
        if (from >= to) return;
        detach(from);
        detach(static_cast<std::uint16_t>(to - 1));
        for (std::uint16_t x = from; x < to; ++x) {
            screen.cell(x, cursor_y_) = Cell{" ", std::nullopt, bg_, false};
            set_attrs(x, cursor_y_, 0);
        }
    }

    // One grapheme cluster, segmented as a terminal that joins clusters would: within the text
    // sent between control sequences (ESC and CR both end a cluster).
    std::size_t apply_text(std::string_view bytes, std::size_t pos) {
        // The widths are utf8proc's: the text module's tables are held to it.
        const Grapheme g = next_grapheme(bytes, pos);
        std::string_view symbol = bytes.substr(pos, g.length);
        if (g.width < 0) {
            errors.push_back(decode_utf8(bytes, pos).code_point < 0
                                 ? "invalid UTF-8 in output"
                                 : "control character in output");
            return pos + g.length;
        }
        const int width = g.width;
        const Rect a = screen.area();
        if (width == 0) {
            if (last_) screen.cell(last_->x, last_->y).symbol.append(symbol);
            return pos + g.length;
        }
        if (wrap_pending_ || cursor_y_ >= a.bottom() || cursor_x_ + width > a.right()) {
            errors.push_back("text written past the edge at " + std::to_string(cursor_x_) + "," +
                             std::to_string(cursor_y_));
            return pos + g.length;
        }
        detach(cursor_x_);
        if (width == 2) detach(static_cast<std::uint16_t>(cursor_x_ + 1));
        Cell& c = screen.cell(cursor_x_, cursor_y_);
        c = Cell{std::string(symbol), fg_, bg_, bold_};
        const auto pen_attrs =
            static_cast<std::uint8_t>((reverse_ ? REVERSE : 0) | (underline_ ? UNDERLINE : 0));
        set_attrs(cursor_x_, cursor_y_, pen_attrs);
        if (width == 2) {
            screen.cell(cursor_x_ + 1, cursor_y_) = Cell{"", fg_, bg_, bold_};
            set_attrs(static_cast<std::uint16_t>(cursor_x_ + 1), cursor_y_, pen_attrs);
        }
        last_ = Position{cursor_x_, cursor_y_};
        ++cells_written;
        if (cursor_x_ + width == a.right())
            wrap_pending_ = true;  // the cursor stays in the last column
        else
            cursor_x_ = static_cast<std::uint16_t>(cursor_x_ + width);
        return pos + g.length;
    }

    // Reverse video and underline of each cell, which Cell has no room for; cells never
    // written in either have none.
    static constexpr std::uint8_t REVERSE = 1, UNDERLINE = 2;
    std::uint8_t attrs(std::uint16_t x, std::uint16_t y) const {
        const std::size_t i = attr_index(x, y);
        return i < attrs_.size() ? attrs_[i] : 0;
    }
    void set_attrs(std::uint16_t x, std::uint16_t y, std::uint8_t value) {
        const std::size_t i = attr_index(x, y);
        if (i >= attrs_.size()) {
            if (value == 0) return;
            attrs_.resize(std::size_t{screen.area().width} * screen.area().height, 0);
        }
        attrs_[i] = value;
    }
    std::size_t attr_index(std::uint16_t x, std::uint16_t y) const {
        const Rect a = screen.area();
        return std::size_t{static_cast<std::uint16_t>(y - a.y)} * a.width +
               static_cast<std::uint16_t>(x - a.x);
    }

    std::uint16_t cursor_x_ = 0, cursor_y_ = 0;
    bool wrap_pending_ = false;
    std::optional<Rgb> fg_, bg_;
    bool bold_ = false;
    bool reverse_ = false, underline_ = false;
    std::vector<std::uint8_t> attrs_;
    // The cell written last, which a zero-width character joins; a position rather than a
    // pointer, so that a copy of the model joins it in its own screen.
    struct Position {
        std::uint16_t x, y;
    };
    std::optional<Position> last_;
};

}  // namespace hostlark::term
