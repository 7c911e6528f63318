#include "term/row_plan.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "term/symbols.h"

namespace hostlark::term {
namespace {

bool same_pen(const Cell& a, const Cell& b) {
    return a.fg == b.fg && a.bg == b.bg && a.bold == b.bold;
}

}  // namespace

bool RowWriter::find_changes(std::uint16_t y) {
    y_ = y;
    return row_changes(next_, base_, y, units_);
}

template <class Sink>
bool RowWriter::write(Encoder<Sink>& w, RowPlan plan) {
    switch (plan) {
        case RowPlan::LeftToRight:
            write_units(w, units_);
            return true;
        case RowPlan::ErasedFirst:
            return write_erased_first(w, false);
        case RowPlan::ErasedFirstByPen:
            return write_erased_first(w, true);
    }
    return false;
}

void RowWriter::write_cheapest(std::string& out, WriterState& state) {
    // Each plan is written whole and the shortest kept (the first of equals): the plain one
    // straight into `out`, the others beside it.
    const std::uint16_t right = next_.area().right();
    const std::size_t start = out.size();
    AppendingEncoder plain(AppendingSink(out), state, right, colours_);
    write(plain, RowPlan::LeftToRight);
    const std::string* best = nullptr;
    std::size_t best_size = plain.size();
    WriterState best_state = plain.state();
    for (const RowPlan plan : {RowPlan::ErasedFirst, RowPlan::ErasedFirstByPen}) {
        std::string& bytes = plan == RowPlan::ErasedFirst ? erased_first_ : erased_by_pen_;
        bytes.clear();
        AppendingEncoder trial(AppendingSink(bytes), state, right, colours_);
        if (write(trial, plan) && trial.size() < best_size) {
            best = &bytes;
            best_size = trial.size();
            best_state = trial.state();
        }
    }
    if (best) {
        out.resize(start);
        out += *best;
    }
    state = best_state;
}

template <class Sink>
void RowWriter::write_units(Encoder<Sink>& w, const std::vector<Unit>& units) const {
    for (std::size_t i = 0; i < units.size();) {
        const Unit& u = units[i];
        if (!u.dirty) {
            ++i;
        } else if (u.blank) {
            i = write_blanks(w, units, i);
        } else {
            go_to(w, u.x);
            write_unit(w, u);
            ++i;
        }
    }
}

template <class Sink>
bool RowWriter::write_erased_first(Encoder<Sink>& w, bool by_pen) {
    const std::size_t n = units_.size();
    std::size_t first = 0;
    while (!units_[first].dirty)
        ++first;
    std::size_t last = n - 1;
    while (!units_[last].dirty)
        --last;
    const Unit* fill = most_common_blank(first, last);
    if (!fill) return false;
    const std::optional<Rgb>& bg = fill->cell->bg;
    auto erased_blank = [&bg](const Unit& u) { return u.blank && u.cell->bg == bg; };
    bool to_end = true;
    for (std::size_t i = last + 1; i < n && to_end; ++i)
        to_end = erased_blank(units_[i]);

    plan_ = units_;
    const std::size_t end = to_end ? n : last + 1;
    for (std::size_t i = first; i < end; ++i)
        plan_[i].dirty = !erased_blank(units_[i]);

    go_to(w, units_[first].x);
    w.set_pen(*fill->cell, true);
    if (to_end)
        w.erase_to_end();
    else
        w.erase(static_cast<unsigned>(units_[last].x + units_[last].width - units_[first].x));
    if (by_pen)
        write_units_by_pen(w);
    else
        write_units(w, plan_);
    return true;
}

// Writes what `plan_` marks: blanks left to right, then runs of text in one pen, each time the
// run cheapest to reach from where the cursor and the pen are.
template <class Sink>
void RowWriter::write_units_by_pen(Encoder<Sink>& w) {
    const std::size_t n = plan_.size();
    for (std::size_t i = 0; i < n;) {
        if (plan_[i].dirty && plan_[i].blank)
            i = write_blanks(w, plan_, i);
        else
            ++i;
    }
    runs_.clear();
    for (std::size_t i = 0; i < n;) {
        if (!plan_[i].dirty || plan_[i].blank) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < n && plan_[end].dirty && !plan_[end].blank &&
               same_pen(*plan_[end].cell, *plan_[i].cell))
            ++end;
        runs_.push_back({i, end});
        i = end;
    }
    while (!runs_.empty()) {
        // A run costs the way to it and its pen. The way there leaves the pen as it is (a
        // bridge takes only cells that fit it), so runs in one pen share the pen's price.
        run_prices_.clear();
        pen_prices_.clear();
        for (const Run& r : runs_) {
            const Unit& u = plan_[r.first];
            auto pen = std::find_if(pen_prices_.begin(), pen_prices_.end(),
                                    [&](const PenPrice& p) { return same_pen(*p.cell, *u.cell); });
            if (pen == pen_prices_.end()) {
                pen_prices_.push_back(
                    {u.cell, w.price([&](CountingEncoder& p) { p.set_pen(*u.cell, false); })});
                pen = pen_prices_.end() - 1;
            }
            run_prices_.push_back(pen->size + w.price([&](CountingEncoder& p) { go_to(p, u.x); }));
        }
        // min_element keeps the leftmost of equal prices.
        const auto next =
            std::min_element(run_prices_.begin(), run_prices_.end()) - run_prices_.begin();
        const Run run = runs_[static_cast<std::size_t>(next)];
        go_to(w, plan_[run.first].x);
        for (std::size_t i = run.first; i < run.end; ++i)
            write_unit(w, plan_[i]);
        runs_.erase(runs_.begin() + next);
    }
}

// The blank unit in [first, last] whose background most blanks there share.
const Unit* RowWriter::most_common_blank(std::size_t first, std::size_t last) const {
    const Unit* best = nullptr;
    std::size_t best_count = 0;
    const Unit* candidate = nullptr;  // the last background looked at, as a fast path
    for (std::size_t i = first; i <= last; ++i) {
        const Unit& u = units_[i];
        if (!u.blank) continue;
        if (!candidate || candidate->cell->bg != u.cell->bg) {
            candidate = &u;
            std::size_t count = 0;
            for (std::size_t k = first; k <= last; ++k)
                count += units_[k].blank && units_[k].cell->bg == u.cell->bg;
            if (count > best_count) {
                best = candidate;
                best_count = count;
            }
        }
    }
    return best;
}

template <class Sink>
void RowWriter::write_unit(Encoder<Sink>& w, const Unit& u) const {
    // A continuation without its wide character, a wide character without room for its right
    // half, or anything but one printable character would shift the row on screen: such a
    // cell is shown as blanks.
    std::string_view symbol = u.cell->symbol;
    if (symbol_columns(symbol) != u.width) symbol = u.width == 2 ? "  " : " ";
    w.set_pen(*u.cell, false);
    w.put(symbol, u.width);
}

// A changed blank at unit `first`, with the run of blanks in its background that follows:
// written as spaces, or erased (to the end of the row when the run reaches it), whichever with
// the move to the next change costs fewer bytes. Returns the unit to go on with.
template <class Sink>
std::size_t RowWriter::write_blanks(Encoder<Sink>& w, const std::vector<Unit>& units,
                                    std::size_t first) const {
    const std::size_t n = units.size();
    const std::optional<Rgb>& bg = units[first].cell->bg;
    std::size_t end = first, last = first;
    for (; end < n && units[end].blank && units[end].cell->bg == bg; ++end)
        if (units[end].dirty) last = end;
    std::size_t after = end;
    while (after < n && !units[after].dirty)
        ++after;

    const std::uint16_t x = units[first].x;
    const auto count = static_cast<std::uint16_t>(units[last].x + 1 - x);
    go_to(w, x);
    w.set_pen(*units[first].cell, true);
    auto erase = [&](auto& e) {
        if (end == n)
            e.erase_to_end();
        else
            e.erase(count);
    };
    // An erase leaves the cursor where it was, spaces take it past them.
    auto on_to_next = [&](auto& e) {
        if (after < n) e.move_to(units[after].x, y_);
    };
    const std::size_t erasing = w.price([&](auto& e) {
        erase(e);
        on_to_next(e);
    });
    const std::size_t spacing = w.price([&](auto& e) {
        e.put_spaces(count);
        on_to_next(e);
    });
    if (erasing < spacing)
        erase(w);
    else
        w.put_spaces(count);
    return last + 1;
}

// Moves to column `x` of the row. Left of x on the same row, a few cells that already show
// what they should and take the pen already set are cheaper to write again than a move over
// them; bridgeable takes only one-byte cells, so such a bridge costs a byte a cell.
template <class Sink>
void RowWriter::go_to(Encoder<Sink>& w, std::uint16_t x) const {
    if (w.at(x, y_)) return;
    const auto move = w.cheapest_move(x, y_);
    if (w.left_of(x, y_)) {
        const std::uint16_t from = w.cursor_x();
        if (std::size_t{x} - from < move.size && bridgeable(w, from, x)) {
            for (std::uint16_t gx = from; gx < x; ++gx)
                w.put(next_.cell(gx, y_).symbol, 1);
            return;
        }
    }
    w.move(move, x, y_);
}

template <class Sink>
bool RowWriter::bridgeable(const Encoder<Sink>& w, std::uint16_t from, std::uint16_t to) const {
    for (std::uint16_t gx = from; gx < to; ++gx) {
        const Cell& c = next_.cell(gx, y_);
        if (c.symbol.size() != 1 || symbol_columns(c.symbol) != 1 || !w.pen_fits(c)) return false;
    }
    return true;
}

template bool RowWriter::write(CountingEncoder&, RowPlan);
template bool RowWriter::write(AppendingEncoder&, RowPlan);

}  // namespace hostlark::term
