#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "term/buffer.h"
#include "term/changes.h"
#include "term/encoder.h"

namespace hostlark::term {

// The ways a changed row can be written. LeftToRight writes the changed cells left to right,
// erasing or writing runs of blanks as they come. The erasing plans first erase from the first
// change to the last (or to the end of the row) in the background most of those blanks have,
// then write every cell there that is not such a blank: cheaper when a row changes its
// background, as a moving highlight does. ErasedFirst writes the rest left to right,
// ErasedFirstByPen in the order that changes the pen least (a colour used twice in a row, or
// the last colour of the row above, is then set once); after the erase no write there disturbs
// another, so any order shows the same.
enum class RowPlan { LeftToRight, ErasedFirst, ErasedFirstByPen };
inline constexpr RowPlan ROW_PLANS[] = {RowPlan::LeftToRight, RowPlan::ErasedFirst,
                                        RowPlan::ErasedFirstByPen};

// Writes rows of `next` over a screen that shows `base` (of the same area), in colours as
// `colours` makes them.
class RowWriter {
  public:
    RowWriter(const Buffer& next, const Buffer& base, const ColourMap& colours = TRUE_COLOUR)
        : next_(next), base_(base), colours_(colours) {}

    // Finds what row `y` changes, for the writes below; false when nothing.
    bool find_changes(std::uint16_t y);
    // Writes the row found last by `plan`. False, with nothing written, when the plan does not
    // fit the row (an erasing plan where no changed blank could do the erasing).
    template <class Sink>
    bool write(Encoder<Sink>& w, RowPlan plan);
    // Appends the row found last to `out` by the plan that costs the fewest bytes, for and
    // into a terminal in `state`.
    void write_cheapest(std::string& out, WriterState& state);

  private:
    template <class Sink>
    void write_units(Encoder<Sink>& w, const std::vector<Unit>& units) const;
    template <class Sink>
    bool write_erased_first(Encoder<Sink>& w, bool by_pen);
    template <class Sink>
    void write_units_by_pen(Encoder<Sink>& w);
    const Unit* most_common_blank(std::size_t first, std::size_t last) const;
    template <class Sink>
    void write_unit(Encoder<Sink>& w, const Unit& u) const;
    template <class Sink>
    std::size_t write_blanks(Encoder<Sink>& w, const std::vector<Unit>& units,
                             std::size_t first) const;
    template <class Sink>
    void go_to(Encoder<Sink>& w, std::uint16_t x) const;
    template <class Sink>
    bool bridgeable(const Encoder<Sink>& w, std::uint16_t from, std::uint16_t to) const;

    struct Run {
        std::size_t first, end;
    };
    struct PenPrice {
        const Cell* cell;
        std::size_t size;
    };

    const Buffer& next_;
    const Buffer& base_;
    const ColourMap& colours_;
    std::uint16_t y_ = 0;
    std::vector<Unit> units_;
    std::vector<Unit> plan_;
    std::vector<Run> runs_;
    std::vector<std::size_t> run_prices_;
    std::vector<PenPrice> pen_prices_;
    // The erasing plans' bytes while the plain one is in the output.
    std::string erased_first_, erased_by_pen_;
};

extern template bool RowWriter::write(CountingEncoder&, RowPlan);
extern template bool RowWriter::write(AppendingEncoder&, RowPlan);

}  // namespace hostlark::term
