/*
 * Spells cursor moves, pens and text as escape sequences, and records after each write what the
 * terminal then holds. The spelling is done by free templates over the sink, so a candidate can be
 * measured in a CountingSink and then written by the same code. Moves and pen changes are chosen
 * that way, by comparing sizes. Besides the pen and cursor, the methods share the end of the
 * current text run, which control sequences clear and the next symbol is checked against.
 */
#include "term/encoder.h"

#include <algorithm>

#include "term/symbols.h"
#include "text/grapheme.h"

namespace hostlark::term {
namespace {

// The parameters of one colour: `base` 30 for text, 40 for a background.
template <class Sink>
void put_colour(Sink& sink, const Colour& c, unsigned base) {
    switch (c.kind) {
        case Colour::Kind::Default:
            sink.put_number(base + 9);
            return;
        case Colour::Kind::Direct:
            sink.put_number(base + 8);
            sink.put(";2;");
            sink.put_number(c.rgb.r);
            sink.put(';');
            sink.put_number(c.rgb.g);
            sink.put(';');
            sink.put_number(c.rgb.b);
            return;
        case Colour::Kind::Indexed:
            // The sixteen ANSI colours have codes of their own, which terminals that know no
            // more than those take too.
            if (c.index < 8) {
                sink.put_number(base + c.index);
            } else if (c.index < 16) {
                // The bright half starts 60 above the normal codes: index 9 as text is 30 + 60 + 9
                // - 8 = 91, and as a background 101.
                sink.put_number(base + 60 + c.index - 8);
            } else {
                sink.put_number(base + 8);
                sink.put(";5;");
                sink.put_number(c.index);
            }
            return;
    }
}

// CSI n <final>, with the count left out where 1 is the default.
template <class Sink>
void put_counted(Sink& sink, unsigned n, char final_byte) {
    sink.put("\x1b[");
    if (n != 1) sink.put_number(n);
    sink.put(final_byte);
}

// Reads the old position from `from` and leaves it alone; the caller updates the state. Absolute
// parameters count from 1 and are dropped where 1 is the default, so (0, 0) is ESC[H and (0, 4) is
// ESC[5H. A relative move to the cursor's own place writes nothing at all.
template <class Sink>
void write_move(Sink& sink, const WriterState& from, MoveKind kind, std::uint16_t x,
                std::uint16_t y) {
    if (kind == MoveKind::Absolute) {
        sink.put("\x1b[");
        if (x > 0 || y > 0) sink.put_number(y + 1u);
        if (x > 0) {
            sink.put(';');
            sink.put_number(x + 1u);
        }
        sink.put('H');
        return;
    }
    const std::uint16_t from_x = kind == MoveKind::FromLineStart ? 0 : from.cursor_x;
    if (kind == MoveKind::FromLineStart) sink.put('\r');
    if (y > from.cursor_y) put_counted(sink, static_cast<unsigned>(y - from.cursor_y), 'B');
    if (y < from.cursor_y) put_counted(sink, static_cast<unsigned>(from.cursor_y - y), 'A');
    if (x > from_x) put_counted(sink, static_cast<unsigned>(x - from_x), 'C');
    if (x < from_x) put_counted(sink, static_cast<unsigned>(from_x - x), 'D');
}

// The SGR parameters that set the whole pen from a reset.
template <class Sink>
void write_fresh_pen(Sink& sink, const Pen& pen) {
    sink.put('0');
    if (pen.bold) sink.put(";1");
    if (pen.underline) sink.put(";4");
    if (pen.reverse) sink.put(";7");
    if (pen.fg.kind != Colour::Kind::Default) {
        sink.put(';');
        put_colour(sink, pen.fg, 30);
    }
    if (pen.bg.kind != Colour::Kind::Default) {
        sink.put(';');
        put_colour(sink, pen.bg, 40);
    }
}

// The SGR parameters that change only what differs from the pen `from` has; `to` differs.
template <class Sink>
void write_changed_pen(Sink& sink, const Pen& from, const Pen& to) {
    // If the pens were equal no parameter would be written, and an SGR without parameters is a
    // full reset; hence the demand that `to` differs.
    bool first = true;
    auto separate = [&] {
        if (!first) sink.put(';');
        first = false;
    };
    if (to.bold != from.bold) {
        separate();
        sink.put(to.bold ? "1" : "22");
    }
    if (to.underline != from.underline) {
        separate();
        sink.put(to.underline ? "4" : "24");
    }
    if (to.reverse != from.reverse) {
        separate();
        sink.put(to.reverse ? "7" : "27");
    }
    if (to.fg != from.fg) {
        separate();
        put_colour(sink, to.fg, 30);
    }
    if (to.bg != from.bg) {
        separate();
        put_colour(sink, to.bg, 40);
    }
}

}  // namespace

// Absolute is the starting price because it is the one kind that works from an unknown cursor; on
// a tie the kind tried earlier stays. From (10, 5) to (2, 5) the prices are 6 bytes for ESC[6;3H,
// 4 for ESC[8D and 5 for a carriage return with ESC[2C, so the relative move wins.
template <class Sink>
Move Encoder<Sink>::cheapest_move(std::uint16_t x, std::uint16_t y) const {
    auto priced = [&](MoveKind kind) {
        CountingSink counter;
        write_move(counter, state_, kind, x, y);
        return Move{kind, counter.size()};
    };
    Move best = priced(MoveKind::Absolute);
    if (!state_.cursor_known) return best;
    auto consider = [&](MoveKind kind) {
        const Move m = priced(kind);
        if (m.size < best.size) best = m;
    };
    // Terminals disagree on where relative moves start from the waiting-to-wrap state.
    const bool wrapping = state_.cursor_x >= right_;
    if (!wrapping) consider(MoveKind::Relative);
    if (wrapping || x < state_.cursor_x) consider(MoveKind::FromLineStart);
    return best;
}

template <class Sink>
void Encoder<Sink>::move(Move move, std::uint16_t x, std::uint16_t y) {
    write_move(sink_, state_, move.kind, x, y);
    state_.cursor_known = true;
    state_.cursor_x = x;
    state_.cursor_y = y;
    run_end_ = {};
}

// Compares the frame's colours, not what the map makes of them, so false does not mean that
// set_pen will send bytes.
template <class Sink>
bool Encoder<Sink>::pen_fits(const Cell& c) const {
    if (c.bg != state_.bg) return false;
    if (is_blank(c.symbol)) return !colours_->marks_blanks(state_.fg);
    return c.fg == state_.fg && c.bold == state_.bold;
}

template <class Sink>
void Encoder<Sink>::set_pen(const Cell& c, bool blank) {
    std::optional<Rgb> fg = c.fg;
    bool bold = c.bold;
    if (blank) {
        // A foreground that marks blanks is dropped to the default; any other is carried over, so
        // the state still tells what the terminal holds.
        fg = colours_->marks_blanks(state_.fg) ? std::nullopt : state_.fg;
        bold = state_.bold;
    }
    if (fg == state_.fg && c.bg == state_.bg && bold == state_.bold) return;
    // Colours that differ may look the same at the terminal's depth: then nothing is sent.
    const Pen from = colours_->pen(state_.fg, state_.bg, state_.bold);
    const Pen to = colours_->pen(fg, c.bg, bold);
    if (to != from) {
        bool from_reset = false;
        if (!blank) {
            CountingSink changed, fresh;
            write_changed_pen(changed, from, to);
            write_fresh_pen(fresh, to);
            // Going from bold coloured text to a plain default pen, the changes are "22;39" and a
            // reset is "0", so the reset is sent.
            from_reset = fresh.size() < changed.size();
        }
        sink_.put("\x1b[");
        if (from_reset)
            write_fresh_pen(sink_, to);
        else
            write_changed_pen(sink_, from, to);
        sink_.put('m');
        run_end_ = {};
    }
    // Stored even when nothing was sent, as the state holds the frame's colours and the next
    // comparison is made against those.
    state_.fg = fg;
    state_.bold = bold;
    state_.bg = c.bg;
}

// The check comes first because it may have to put a move between the last symbol and this one.
// `symbol` is kept as a view, so its storage must last until the run ends or another symbol
// replaces it.
template <class Sink>
void Encoder<Sink>::put(std::string_view symbol, std::uint16_t width) {
    end_run_before(symbol);
    sink_.put(symbol);
    run_end_ = symbol;
    advance(width);
}

template <class Sink>
void Encoder<Sink>::put_spaces(std::uint16_t count) {
    end_run_before(" ");
    sink_.put_repeated(count, ' ');
    run_end_ = " ";
    advance(count);
}

template <class Sink>
void Encoder<Sink>::erase(unsigned count) {
    if (!colours_->erases_as_written(state_.bg)) {
        write_spaces_back(count);
        return;
    }
    put_counted(sink_, count, 'X');
    run_end_ = {};
}

template <class Sink>
void Encoder<Sink>::erase_to_end() {
    if (!colours_->erases_as_written(state_.bg)) {
        write_spaces_back(right_ - state_.cursor_x);
        return;
    }
    sink_.put("\x1b[K");
    run_end_ = {};
}

// The position is saved before the spaces advance it. Spaces that reach the right edge leave the
// cursor waiting to wrap, and cheapest_move then rules out the relative way back.
template <class Sink>
void Encoder<Sink>::write_spaces_back(unsigned count) {
    if (count == 0) return;
    const std::uint16_t x = state_.cursor_x, y = state_.cursor_y;
    put_spaces(static_cast<std::uint16_t>(count));
    move(cheapest_move(x, y), x, y);
}

template <class Sink>
void Encoder<Sink>::end_run_before(std::string_view symbol) {
    if (run_end_.empty() || symbol.empty()) return;
    // ASCII after ASCII never joins (continues_cluster says so too, a call later).
    if (static_cast<unsigned char>(run_end_.back()) < 0x80 &&
        static_cast<unsigned char>(symbol.front()) < 0x80)
        return;
    // The answer depends on the two symbols alone, and a border asks it cell after cell.
    if (run_end_ != asked_before_ || symbol != asked_after_) {
        asked_before_ = run_end_;
        asked_after_ = symbol;
        joins_ = continues_cluster(run_end_, symbol);
    }
    if (!joins_) return;
    // Absolute is required: a relative move to the same place is zero bytes and would not break
    // the run. The cursor stays put, so the state needs no update.
    write_move(sink_, state_, MoveKind::Absolute, state_.cursor_x, state_.cursor_y);
    run_end_ = {};
}

// The pen goes out before ESC[2J because the terminal clears in its current background. The fresh
// state has cursor_known false, which forces the next move to be absolute.
template <class Sink>
void Encoder<Sink>::clear_screen(std::optional<Rgb> fill) {
    state_ = WriterState{};
    state_.bg = fill;
    sink_.put("\x1b[");
    write_fresh_pen(sink_, colours_->pen(std::nullopt, fill, false));
    sink_.put("m\x1b[2J");
    run_end_ = {};
}

// Stops at the right edge: with `right_` at 80, a width of 2 from column 78 gives 80, the value
// that cheapest_move takes as waiting to wrap.
template <class Sink>
void Encoder<Sink>::advance(std::uint16_t width) {
    state_.cursor_x =
        static_cast<std::uint16_t>(std::min<unsigned>(state_.cursor_x + width, right_));
}

// The member templates are defined in this source file and the header declares these two
// instantiations extern, so an encoder over another sink needs its own line here.
template class Encoder<CountingSink>;
template class Encoder<AppendingSink>;

}  // namespace hostlark::term
