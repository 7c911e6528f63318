#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "term/buffer.h"
#include "term/byte_sink.h"
#include "term/pen.h"

namespace hostlark::term {

// What the terminal is known to hold after the last bytes written: the pen (colours, bold) and
// the cursor. Carrying it from frame to frame lets a frame where only the clock changed write
// a move and a digit, not a full set of colours. The colours are the frame's own; what the
// terminal was sent for them is what the writer's ColourMap makes of them.
struct WriterState {
    std::optional<Rgb> fg;
    std::optional<Rgb> bg;
    bool bold = false;
    bool cursor_known = false;
    std::uint16_t cursor_x = 0, cursor_y = 0;
    friend bool operator==(const WriterState&, const WriterState&) = default;
};

// A way to move the cursor, and the bytes it takes.
enum class MoveKind { Absolute, Relative, FromLineStart };
struct Move {
    MoveKind kind;
    std::size_t size;
};

// The one place that spells cursor moves, pens (SGR) and text, for a terminal in a known
// state, into a sink that counts (CountingSink) or appends (AppendingSink); it keeps the state
// up to date. The right edge matters because a write into the last column leaves the terminal
// waiting to wrap (the cursor is then counted at `right`), and terminals disagree on where
// relative moves and erases start from there. Colours are sent as `colours` makes them, which
// must outlive the encoder.
template <class Sink>
class Encoder {
  public:
    Encoder(Sink sink, const WriterState& state, std::uint16_t right,
            const ColourMap& colours = TRUE_COLOUR)
        : sink_(sink), state_(state), right_(right), colours_(&colours) {}

    const WriterState& state() const { return state_; }
    // Bytes written since the encoder was made.
    std::size_t size() const { return sink_.size(); }

    // The bytes `write` (called with an encoder) would take from here: it runs on a copy
    // that only counts.
    template <class Write>
    std::size_t price(Write&& write) const {
        Encoder<CountingSink> probe(CountingSink(), state_, right_, *colours_);
        probe.run_end_ = run_end_;
        write(probe);
        return probe.size();
    }

    bool at(std::uint16_t x, std::uint16_t y) const {
        return state_.cursor_known && state_.cursor_x == x && state_.cursor_y == y;
    }
    // True when the cursor is on row `y` left of `x` and may move right by writing.
    bool left_of(std::uint16_t x, std::uint16_t y) const {
        return state_.cursor_known && state_.cursor_y == y && state_.cursor_x < x;
    }
    std::uint16_t cursor_x() const { return state_.cursor_x; }

    // The shortest of an absolute move to (x, y), a relative one, and a carriage return with a
    // relative one, each priced by writing it. The waiting-to-wrap state is left only by the
    // first or the last.
    Move cheapest_move(std::uint16_t x, std::uint16_t y) const;
    // Makes `move`, which cheapest_move gave for (x, y) in this state.
    void move(Move move, std::uint16_t x, std::uint16_t y);
    void move_to(std::uint16_t x, std::uint16_t y) {
        if (!at(x, y)) move(cheapest_move(x, y), x, y);
    }

    // Whether writing `c` needs no change of pen: a blank needs only its background (and no
    // underline).
    bool pen_fits(const Cell& c) const;
    // Sets what `c` needs, changing only what differs, or starting from a reset when that is
    // shorter. A blank (`blank`) keeps the foreground and weight in use, which it does not show,
    // unless the foreground is one that shows on blanks too (underlined).
    void set_pen(const Cell& c, bool blank);

    // `symbol` must take `width` columns (see symbol_columns in term/symbols.h).
    void put(std::string_view symbol, std::uint16_t width);
    void put_spaces(std::uint16_t count);
    // Blanks `count` cells from the cursor in the current background; the cursor stays. A
    // background an erase would not show (reverse video) is written as spaces instead, and the
    // cursor taken back.
    void erase(unsigned count);
    void erase_to_end();
    // Resets the pen, takes the background `fill` and clears the screen in it; the cursor is
    // then unknown.
    void clear_screen(std::optional<Rgb> fill);

  private:
    template <class>
    friend class Encoder;

    void advance(std::uint16_t width);
    void write_spaces_back(unsigned count);
    // A terminal that segments the text it is sent into grapheme clusters would draw two cells
    // as one when the first one's symbol ends in what the second one's continues (a lone
    // regional indicator before another, a pictograph and ZWJ before a pictograph, a mark that
    // starts a cell). Such a terminal segments only text sent in one run, so a move to where
    // the cursor already is ends the run between them.
    void end_run_before(std::string_view symbol);

    Sink sink_;
    WriterState state_;
    std::uint16_t right_;
    const ColourMap* colours_;
    // The last symbol of the text sent since the last control sequence; empty when the last
    // thing sent was a control sequence. It points into the frame being written.
    std::string_view run_end_;
    // The last pair end_run_before asked continues_cluster about, and its answer.
    std::string_view asked_before_, asked_after_;
    bool joins_ = false;
};

using CountingEncoder = Encoder<CountingSink>;
using AppendingEncoder = Encoder<AppendingSink>;

extern template class Encoder<CountingSink>;
extern template class Encoder<AppendingSink>;

}  // namespace hostlark::term
