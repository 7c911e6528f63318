#include "term/encoder.h"

#include <algorithm>

#include "term/symbols.h"
#include "text/grapheme.h"

namespace hostlark::term {
namespace {

template <class Sink>
void put_rgb(Sink& sink, std::string_view prefix, Rgb c) {
    sink.put(prefix);
    sink.put_number(c.r);
    sink.put(';');
    sink.put_number(c.g);
    sink.put(';');
    sink.put_number(c.b);
}

// CSI n <final>, with the count left out where 1 is the default.
template <class Sink>
void put_counted(Sink& sink, unsigned n, char final_byte) {
    sink.put("\x1b[");
    if (n != 1) sink.put_number(n);
    sink.put(final_byte);
}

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
void write_fresh_pen(Sink& sink, const std::optional<Rgb>& fg, const std::optional<Rgb>& bg,
                     bool bold) {
    sink.put('0');
    if (bold) sink.put(";1");
    if (fg) put_rgb(sink, ";38;2;", *fg);
    if (bg) put_rgb(sink, ";48;2;", *bg);
}

// The SGR parameters that change only what differs from the pen `from` has.
template <class Sink>
void write_changed_pen(Sink& sink, const WriterState& from, const std::optional<Rgb>& fg,
                       const std::optional<Rgb>& bg, bool bold) {
    bool first = true;
    auto separate = [&] {
        if (!first) sink.put(';');
        first = false;
    };
    if (bold != from.bold) {
        separate();
        sink.put(bold ? "1" : "22");
    }
    if (fg != from.fg) {
        separate();
        if (fg)
            put_rgb(sink, "38;2;", *fg);
        else
            sink.put("39");
    }
    if (bg != from.bg) {
        separate();
        if (bg)
            put_rgb(sink, "48;2;", *bg);
        else
            sink.put("49");
    }
}

}  // namespace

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

template <class Sink>
bool Encoder<Sink>::pen_fits(const Cell& c) const {
    if (c.bg != state_.bg) return false;
    return is_blank(c.symbol) || (c.fg == state_.fg && c.bold == state_.bold);
}

template <class Sink>
void Encoder<Sink>::set_pen(const Cell& c, bool blank) {
    const std::optional<Rgb>& fg = blank ? state_.fg : c.fg;
    const bool bold = blank ? state_.bold : c.bold;
    if (fg == state_.fg && c.bg == state_.bg && bold == state_.bold) return;
    bool from_reset = false;
    if (!blank) {
        CountingSink changed, fresh;
        write_changed_pen(changed, state_, fg, c.bg, bold);
        write_fresh_pen(fresh, fg, c.bg, bold);
        from_reset = fresh.size() < changed.size();
    }
    sink_.put("\x1b[");
    if (from_reset)
        write_fresh_pen(sink_, fg, c.bg, bold);
    else
        write_changed_pen(sink_, state_, fg, c.bg, bold);
    sink_.put('m');
    run_end_ = {};
    if (!blank) {
        state_.fg = c.fg;
        state_.bold = c.bold;
    }
    state_.bg = c.bg;
}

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
    put_counted(sink_, count, 'X');
    run_end_ = {};
}

template <class Sink>
void Encoder<Sink>::erase_to_end() {
    sink_.put("\x1b[K");
    run_end_ = {};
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
    write_move(sink_, state_, MoveKind::Absolute, state_.cursor_x, state_.cursor_y);
    run_end_ = {};
}

template <class Sink>
void Encoder<Sink>::clear_screen(std::optional<Rgb> fill) {
    state_ = WriterState{};
    state_.bg = fill;
    sink_.put("\x1b[0");
    if (fill) put_rgb(sink_, ";48;2;", *fill);
    sink_.put("m\x1b[2J");
    run_end_ = {};
}

template <class Sink>
void Encoder<Sink>::advance(std::uint16_t width) {
    state_.cursor_x =
        static_cast<std::uint16_t>(std::min<unsigned>(state_.cursor_x + width, right_));
}

template class Encoder<CountingSink>;
template class Encoder<AppendingSink>;

}  // namespace hostlark::term
