#include "term/diff.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "text/grapheme.h"

namespace hostlark::term {
namespace {

void append_number(std::string& out, unsigned value) {
    char digits[8];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

std::size_t digit_count(unsigned value) {
    std::size_t n = 1;
    for (; value >= 10; value /= 10)
        ++n;
    return n;
}

void append_rgb(std::string& out, std::string_view prefix, Rgb c) {
    out += prefix;
    append_number(out, c.r);
    out += ';';
    append_number(out, c.g);
    out += ';';
    append_number(out, c.b);
}

// CSI n <final>, with the count left out where 1 is the default.
void append_relative(std::string& out, unsigned n, char final_byte) {
    out += "\x1b[";
    if (n != 1) append_number(out, n);
    out += final_byte;
}

std::size_t relative_length(unsigned n) {
    return n == 1 ? 3 : 3 + digit_count(n);
}

bool is_wide_symbol(const std::string& symbol) {
    if (symbol.size() == 1) return false;
    return text_width(symbol) >= 2;
}

// Columns the terminal moves for `symbol`, or -1 when it is not one printable grapheme cluster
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
        const Grapheme g = next_grapheme(symbol, pos);
        if (g.width < 0 || (pos == 0) != (g.width > 0)) return -1;
        if (pos == 0) columns = g.width;
        pos += g.length;
    }
    return columns;
}

bool is_blank(std::string_view symbol) {
    return symbol.size() == 1 && symbol[0] == ' ';
}

// Symbols are a few bytes: a plain loop beats a call to memcmp, and the diff compares every
// cell of every frame.
bool same_symbol(const std::string& a, const std::string& b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// What a terminal shows: a blank shows only its background, so its foreground and weight do
// not make it look different, and a frame need not rewrite it when only they changed.
bool looks_same(const Cell& a, const Cell& b) {
    if (a.bg != b.bg || !same_symbol(a.symbol, b.symbol)) return false;
    return is_blank(a.symbol) || (a.fg == b.fg && a.bold == b.bold);
}

// The background most blank cells of `frame` have: a full redraw clears the screen in it, so
// that only the cells in other colours remain to be written.
std::optional<Rgb> dominant_background(const Buffer& frame) {
    std::vector<std::pair<std::optional<Rgb>, std::size_t>> counts;
    const std::optional<Rgb>* last = nullptr;
    std::size_t* last_count = nullptr;
    for (const Cell& c : frame.cells()) {
        if (!is_blank(c.symbol)) continue;
        if (last && *last == c.bg) {
            ++*last_count;
            continue;
        }
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&](const auto& entry) { return entry.first == c.bg; });
        if (it == counts.end()) {
            counts.emplace_back(c.bg, 0);
            it = counts.end() - 1;
        }
        ++it->second;
        last = &it->first;
        last_count = &it->second;
    }
    std::optional<Rgb> best;
    std::size_t best_count = 0;
    for (const auto& [bg, n] : counts) {
        if (n > best_count) {
            best = bg;
            best_count = n;
        }
    }
    return best;
}

// Frames smaller than this are a few cells or rows (a clock tick, a probe result, a moved
// selection): they reach the terminal in one write, which it reads whole, so they go without
// the synchronized-output marks.
constexpr std::size_t SYNC_THRESHOLD = 1024;
constexpr std::string_view ERASE_TO_END = "\x1b[K";

// How the cursor gets from where `s` has it to (x, y): the shortest of an absolute move, a
// relative one, and a carriage return with a relative one. After a write into the last column
// the terminal waits to wrap (`cursor_x` is then `right`), and terminals disagree on where
// relative moves start from there, so only a carriage return or an absolute move leaves that
// state. Lengths are counted, not built, since every plan of a row asks for many.
enum class MoveKind { Absolute, Relative, FromLineStart };
struct Move {
    MoveKind kind;
    std::size_t length;
};

Move plan_move(const WriterState& s, std::uint16_t right, std::uint16_t x, std::uint16_t y) {
    std::size_t absolute = 3;
    if (x > 0 || y > 0) absolute += digit_count(y + 1u);
    if (x > 0) absolute += 1 + digit_count(x + 1u);
    Move best{MoveKind::Absolute, absolute};
    if (!s.cursor_known) return best;

    const std::size_t vertical =
        y == s.cursor_y ? 0
                        : relative_length(static_cast<unsigned>(y > s.cursor_y ? y - s.cursor_y
                                                                               : s.cursor_y - y));
    const bool wrapping = s.cursor_x >= right;
    if (!wrapping) {
        const unsigned dx = x > s.cursor_x ? x - s.cursor_x : s.cursor_x - x;
        const std::size_t relative = vertical + (dx == 0 ? 0 : relative_length(dx));
        if (relative < best.length) best = {MoveKind::Relative, relative};
    }
    if (wrapping || x < s.cursor_x) {
        const std::size_t from_line_start = 1 + vertical + (x == 0 ? 0 : relative_length(x));
        if (from_line_start < best.length) best = {MoveKind::FromLineStart, from_line_start};
    }
    return best;
}

void append_move(std::string& out, const WriterState& s, Move move, std::uint16_t x,
                 std::uint16_t y) {
    if (move.kind == MoveKind::Absolute) {
        out += "\x1b[";
        if (x > 0 || y > 0) append_number(out, y + 1u);
        if (x > 0) {
            out += ';';
            append_number(out, x + 1u);
        }
        out += 'H';
        return;
    }
    const std::uint16_t from_x = move.kind == MoveKind::FromLineStart ? 0 : s.cursor_x;
    if (move.kind == MoveKind::FromLineStart) out += '\r';
    if (y > s.cursor_y) append_relative(out, static_cast<unsigned>(y - s.cursor_y), 'B');
    if (y < s.cursor_y) append_relative(out, static_cast<unsigned>(s.cursor_y - y), 'A');
    if (x > from_x) append_relative(out, static_cast<unsigned>(x - from_x), 'C');
    if (x < from_x) append_relative(out, static_cast<unsigned>(from_x - x), 'D');
}

std::size_t rgb_length(Rgb c) {
    return digit_count(c.r) + digit_count(c.g) + digit_count(c.b) + 2;
}

class FrameWriter {
  public:
    FrameWriter(const WriterState& state, std::uint16_t right) : state_(state), right_(right) {}
    const std::string& out() const { return out_; }
    const WriterState& state() const { return state_; }

    bool at(std::uint16_t x, std::uint16_t y) const {
        return state_.cursor_known && state_.cursor_x == x && state_.cursor_y == y;
    }
    // True when the cursor is on row `y` left of `x` and may move right by writing.
    bool left_of(std::uint16_t x, std::uint16_t y) const {
        return state_.cursor_known && state_.cursor_y == y && state_.cursor_x < x;
    }
    std::uint16_t cursor_x() const { return state_.cursor_x; }

    std::size_t move_cost(std::uint16_t x, std::uint16_t y) const {
        return at(x, y) ? 0 : plan_move(state_, right_, x, y).length;
    }
    // The cost of the same move made from (from_x, y) instead.
    std::size_t move_cost_from(std::uint16_t from_x, std::uint16_t x, std::uint16_t y) const {
        WriterState there = state_;
        there.cursor_known = true;
        there.cursor_x = from_x;
        there.cursor_y = y;
        return from_x == x ? 0 : plan_move(there, right_, x, y).length;
    }

    void move_to(std::uint16_t x, std::uint16_t y) {
        if (at(x, y)) return;
        append_move(out_, state_, plan_move(state_, right_, x, y), x, y);
        state_.cursor_known = true;
        state_.cursor_x = x;
        state_.cursor_y = y;
        run_end_ = {};
    }

    // Whether writing `c` needs no change of pen: a blank needs only its background.
    bool pen_fits(const Cell& c) const {
        if (c.bg != state_.bg) return false;
        return is_blank(c.symbol) || (c.fg == state_.fg && c.bold == state_.bold);
    }

    // Sets what `c` needs, changing only what differs, or starting from a reset when that is
    // shorter. A blank keeps the foreground and weight in use, which it does not show.
    void set_pen(const Cell& c, bool blank) {
        const std::string params = pen_params(c, blank);
        if (params.empty()) return;
        out_ += "\x1b[";
        out_ += params;
        out_ += 'm';
        run_end_ = {};
        if (!blank) {
            state_.fg = c.fg;
            state_.bold = c.bold;
        }
        state_.bg = c.bg;
    }

    // The bytes set_pen would write, counted the way pen_params builds them.
    std::size_t pen_cost(const Cell& c, bool blank) const {
        const std::optional<Rgb>& fg = blank ? state_.fg : c.fg;
        const bool bold = blank ? state_.bold : c.bold;
        std::size_t changed = 0, items = 0;
        auto colour = [](const std::optional<Rgb>& rgb) { return rgb ? 5 + rgb_length(*rgb) : 2; };
        if (bold != state_.bold) {
            changed += bold ? 1 : 2;
            ++items;
        }
        if (fg != state_.fg) {
            changed += colour(fg);
            ++items;
        }
        if (c.bg != state_.bg) {
            changed += colour(c.bg);
            ++items;
        }
        if (items == 0) return 0;
        changed += items - 1;
        if (!blank) {
            std::size_t fresh = 1 + (bold ? 2 : 0);
            if (fg) fresh += 6 + rgb_length(*fg);
            if (c.bg) fresh += 6 + rgb_length(*c.bg);
            changed = std::min(changed, fresh);
        }
        return changed + 3;
    }

    void put(std::string_view symbol, std::uint16_t width) {
        end_run_before(symbol);
        out_ += symbol;
        run_end_ = symbol;
        advance(width);
    }
    void put_spaces(std::uint16_t count) {
        end_run_before(" ");
        out_.append(count, ' ');
        run_end_ = " ";
        advance(count);
    }

    // Blanks `count` cells from the cursor in the current background; the cursor stays.
    void erase(unsigned count) {
        append_relative(out_, count, 'X');
        run_end_ = {};
    }
    void erase_to_end() {
        out_ += ERASE_TO_END;
        run_end_ = {};
    }

  private:
    // The SGR parameters that take the pen to what `c` needs; empty when it already has it.
    std::string pen_params(const Cell& c, bool blank) const {
        const std::optional<Rgb>& fg = blank ? state_.fg : c.fg;
        const bool bold = blank ? state_.bold : c.bold;
        if (fg == state_.fg && c.bg == state_.bg && bold == state_.bold) return {};

        std::string changed;
        auto separate = [&changed] {
            if (!changed.empty()) changed += ';';
        };
        if (bold != state_.bold) {
            separate();
            changed += bold ? "1" : "22";
        }
        if (fg != state_.fg) {
            separate();
            if (fg)
                append_rgb(changed, "38;2;", *fg);
            else
                changed += "39";
        }
        if (c.bg != state_.bg) {
            separate();
            if (c.bg)
                append_rgb(changed, "48;2;", *c.bg);
            else
                changed += "49";
        }
        if (blank) return changed;
        std::string fresh = "0";
        if (bold) fresh += ";1";
        if (fg) append_rgb(fresh, ";38;2;", *fg);
        if (c.bg) append_rgb(fresh, ";48;2;", *c.bg);
        return fresh.size() < changed.size() ? fresh : changed;
    }

    // A terminal that segments the text it is sent into grapheme clusters would draw two cells
    // as one when the first one's symbol ends in what the second one's continues (a lone
    // regional indicator before another, a pictograph and ZWJ before a pictograph, a mark that
    // starts a cell). Such a terminal segments only text sent in one run, so a move to where
    // the cursor is already ends the run between them; that is rare enough not to be counted
    // in the plans' costs.
    void end_run_before(std::string_view symbol) {
        if (!continues_cluster(run_end_, symbol)) return;
        append_move(out_, state_, Move{MoveKind::Absolute, 0}, state_.cursor_x, state_.cursor_y);
    }

    void advance(std::uint16_t width) {
        // Reaching the right edge leaves the terminal waiting to wrap: see plan_move.
        state_.cursor_x =
            static_cast<std::uint16_t>(std::min<unsigned>(state_.cursor_x + width, right_));
    }

    std::string out_;
    WriterState state_;
    std::uint16_t right_;
    // The last symbol of the text sent since the last control sequence; empty when the last
    // thing sent was a control sequence.
    std::string_view run_end_;
};

// One thing on a row of the next frame: a cell, or a wide character with the cell it covers.
struct Unit {
    std::uint16_t x;
    std::uint16_t width;
    bool dirty;
    bool blank;
    const Cell* cell;
};

// Writes the rows of `next` over a screen that shows `base`.
class RowWriter {
  public:
    RowWriter(const Buffer& next, const Buffer& base)
        : next_(next), base_(base), area_(next.area()) {}

    // Appends to `out` what row `y` needs, by the plan that costs the fewest bytes. The plain
    // plan writes the changed cells left to right, erasing or writing runs of blanks as they
    // come. The erasing plans first erase from the first change to the last (or to the end of
    // the row) in the background most of those blanks have, then write every cell there that
    // is not such a blank: cheaper when a row changes its background, as a moving highlight
    // does. They write the rest left to right, or in the order that changes the pen least (a
    // colour used twice in a row, or the last colour of the row above, is then set once);
    // after the erase no write there disturbs another, so any order shows the same.
    void write(std::uint16_t y, std::string& out, WriterState& state) {
        if (!collect(y)) return;
        FrameWriter best(state, area_.right());
        write_units(best, units_, y);
        for (const bool by_pen : {false, true}) {
            FrameWriter erased(state, area_.right());
            if (write_erased_first(erased, y, by_pen) && erased.out().size() < best.out().size())
                best = std::move(erased);
        }
        out += best.out();
        state = best.state();
    }

  private:
    // The units of row `y`; false when none of them changed.
    bool collect(std::uint16_t y) {
        units_.clear();
        // A screen without columns (a terminal may report one) has rows but no cells.
        if (area_.width == 0) return false;
        // Most rows of most frames are unchanged: a plain scan finds them.
        const Cell* next_row = &next_.cell(area_.x, y);
        const Cell* base_row = &base_.cell(area_.x, y);
        std::uint16_t same = 0;
        while (same < area_.width && looks_same(next_row[same], base_row[same]))
            ++same;
        if (same == area_.width) return false;
        bool any = false;
        const std::uint16_t right = area_.right();
        for (std::uint16_t x = area_.x; x < right;) {
            const Cell& cell = next_.cell(x, y);
            const bool wide =
                x + 1 < right && next_.cell(x + 1, y).symbol.empty() && is_wide_symbol(cell.symbol);
            const bool dirty = !looks_same(cell, base_.cell(x, y)) ||
                               (wide && !looks_same(next_.cell(x + 1, y), base_.cell(x + 1, y)));
            const auto width = static_cast<std::uint16_t>(wide ? 2 : 1);
            units_.push_back({x, width, dirty, !wide && is_blank(cell.symbol), &cell});
            any = any || dirty;
            x = static_cast<std::uint16_t>(x + width);
        }
        return any;
    }

    void write_units(FrameWriter& w, const std::vector<Unit>& units, std::uint16_t y) {
        for (std::size_t i = 0; i < units.size();) {
            const Unit& u = units[i];
            if (!u.dirty) {
                ++i;
            } else if (u.blank) {
                i = write_blanks(w, units, i, y);
            } else {
                go_to(w, u.x, y);
                write_unit(w, u);
                ++i;
            }
        }
    }

    // False when the changed span holds no blank to erase with.
    bool write_erased_first(FrameWriter& w, std::uint16_t y, bool by_pen) {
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

        go_to(w, units_[first].x, y);
        w.set_pen(*fill->cell, true);
        if (to_end)
            w.erase_to_end();
        else
            w.erase(static_cast<unsigned>(units_[last].x + units_[last].width - units_[first].x));
        if (by_pen)
            write_units_by_pen(w, y);
        else
            write_units(w, plan_, y);
        return true;
    }

    // Writes what `plan_` marks: blanks left to right, then runs of text in one pen, each
    // time the run cheapest to reach from where the cursor and the pen are.
    void write_units_by_pen(FrameWriter& w, std::uint16_t y) {
        const std::size_t n = plan_.size();
        for (std::size_t i = 0; i < n;) {
            if (plan_[i].dirty && plan_[i].blank)
                i = write_blanks(w, plan_, i, y);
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
            auto cost = [&](const Run& r) {
                const Unit& u = plan_[r.first];
                return go_cost(w, u.x, y) + w.pen_cost(*u.cell, false);
            };
            // min_element keeps the leftmost of equal costs.
            auto next =
                std::min_element(runs_.begin(), runs_.end(),
                                 [&](const Run& a, const Run& b) { return cost(a) < cost(b); });
            go_to(w, plan_[next->first].x, y);
            for (std::size_t i = next->first; i < next->end; ++i)
                write_unit(w, plan_[i]);
            runs_.erase(next);
        }
    }

    static bool same_pen(const Cell& a, const Cell& b) {
        return a.fg == b.fg && a.bg == b.bg && a.bold == b.bold;
    }

    // The blank unit in [first, last] whose background most blanks there share.
    const Unit* most_common_blank(std::size_t first, std::size_t last) const {
        const Unit* best = nullptr;
        std::size_t best_count = 0;
        const Unit* candidate = nullptr;  // the last background looked at, as a fast path
        std::size_t candidate_count = 0;
        for (std::size_t i = first; i <= last; ++i) {
            const Unit& u = units_[i];
            if (!u.blank) continue;
            if (!candidate || candidate->cell->bg != u.cell->bg) {
                candidate = &u;
                candidate_count = 0;
                for (std::size_t k = first; k <= last; ++k)
                    candidate_count += units_[k].blank && units_[k].cell->bg == u.cell->bg;
                if (candidate_count > best_count) {
                    best = candidate;
                    best_count = candidate_count;
                }
            }
        }
        return best;
    }

    void write_unit(FrameWriter& w, const Unit& u) {
        // A continuation without its wide character, a wide character without room for its
        // right half, or anything but one printable character would shift the row on screen:
        // such a cell is shown as blanks.
        std::string_view symbol = u.cell->symbol;
        if (symbol_columns(symbol) != u.width) symbol = u.width == 2 ? "  " : " ";
        w.set_pen(*u.cell, false);
        w.put(symbol, u.width);
    }

    // A changed blank at unit `first`, with the run of blanks in its background that follows:
    // written as spaces, or erased (to the end of the row when the run reaches it), whichever
    // with the move to the next change costs fewer bytes. Returns the unit to go on with.
    std::size_t write_blanks(FrameWriter& w, const std::vector<Unit>& units, std::size_t first,
                             std::uint16_t y) {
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
        go_to(w, x, y);
        w.set_pen(*units[first].cell, true);
        std::size_t spaces = count;
        std::size_t erase = end == n ? ERASE_TO_END.size() : relative_length(count);
        if (after < n) {
            spaces += w.move_cost_from(static_cast<std::uint16_t>(x + count), units[after].x, y);
            erase += w.move_cost_from(x, units[after].x, y);
        }
        if (erase < spaces) {
            if (end == n)
                w.erase_to_end();
            else
                w.erase(count);
        } else {
            w.put_spaces(count);
        }
        return last + 1;
    }

    std::size_t go_cost(const FrameWriter& w, std::uint16_t x, std::uint16_t y) const {
        if (w.at(x, y)) return 0;
        const std::size_t move = w.move_cost(x, y);
        if (w.left_of(x, y)) {
            const std::size_t gap = x - w.cursor_x();
            if (gap < move && bridgeable(w, w.cursor_x(), x, y)) return gap;
        }
        return move;
    }

    // Moves to (x, y). Left of x on the same row, a few cells that already show what they
    // should and take the pen already set are cheaper to write again than a move over them.
    void go_to(FrameWriter& w, std::uint16_t x, std::uint16_t y) const {
        if (w.at(x, y)) return;
        if (w.left_of(x, y)) {
            const std::uint16_t from = w.cursor_x();
            const std::size_t gap = x - from;
            if (gap < w.move_cost(x, y) && bridgeable(w, from, x, y)) {
                for (std::uint16_t gx = from; gx < x; ++gx)
                    w.put(next_.cell(gx, y).symbol, 1);
                return;
            }
        }
        w.move_to(x, y);
    }

    bool bridgeable(const FrameWriter& w, std::uint16_t from, std::uint16_t to,
                    std::uint16_t y) const {
        for (std::uint16_t gx = from; gx < to; ++gx) {
            const Cell& c = next_.cell(gx, y);
            if (symbol_columns(c.symbol) != 1 || c.symbol.size() != 1 || !w.pen_fits(c))
                return false;
        }
        return true;
    }

    const Buffer& next_;
    const Buffer& base_;
    Rect area_;
    struct Run {
        std::size_t first, end;
    };

    std::vector<Unit> units_;
    std::vector<Unit> plan_;
    std::vector<Run> runs_;
};

}  // namespace

std::string diff_frames(const Buffer& previous, const Buffer& next, bool full, WriterState& state) {
    const Rect area = next.area();
    const bool whole = full || previous.area() != area;
    Buffer blank;
    const Buffer* base = &previous;
    std::string clear;
    if (whole) {
        // The screen is cleared in the background most blanks have; after that every cell
        // shows a blank in it, and a diff against such cells writes exactly the rest.
        const std::optional<Rgb> fill = dominant_background(next);
        blank.resize(area);
        if (fill) blank.set_style(area, Style{std::nullopt, fill, std::nullopt});
        base = &blank;
        state = WriterState{};  // the reset below sets the pen; the cursor is unknown
        clear = "\x1b[0";
        if (fill) append_rgb(clear, ";48;2;", *fill);
        clear += "m\x1b[2J";
        state.bg = fill;
    }

    std::string body = std::move(clear);
    RowWriter rows(next, *base);
    const WriterState before = state;
    std::vector<std::uint16_t> changed;
    for (std::uint16_t y = area.y; y < area.bottom(); ++y) {
        const std::size_t size = body.size();
        rows.write(y, body, state);
        if (!whole && body.size() != size) changed.push_back(y);
    }
    if (changed.size() > 1 && body.size() < SYNC_THRESHOLD) {
        // A few rows changed, as when the selection moves. Each row is written on its own, so
        // any order shows the same screen; from the bottom up, the first row written may be
        // the one whose background the pen already has (a highlight moving the other way), so
        // one colour change less. The cheaper order is kept.
        WriterState upward = before;
        std::string reversed;
        for (auto y = changed.rbegin(); y != changed.rend(); ++y)
            rows.write(*y, reversed, upward);
        if (reversed.size() < body.size()) {
            body = std::move(reversed);
            state = upward;
        }
    }

    if (body.size() < SYNC_THRESHOLD) return body;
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
