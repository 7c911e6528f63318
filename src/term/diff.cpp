#include "term/diff.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "term/encoder.h"
#include "term/row_plan.h"
#include "term/symbols.h"

namespace hostlark::term {
namespace {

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
constexpr std::string_view SYNC_BEGIN = "\x1b[?2026h", SYNC_END = "\x1b[?2026l";

}  // namespace

std::string diff_frames(const Buffer& previous, const Buffer& next, bool full, WriterState& state,
                        const ColourMap& colours) {
    const Rect area = next.area();
    const bool whole = full || previous.area() != area;
    Buffer blank;
    const Buffer* base = &previous;
    std::string body;
    if (whole) {
        // The screen is cleared in the background most blanks have; after that every cell
        // shows a blank in it, and a diff against such cells writes exactly the rest.
        std::optional<Rgb> fill = dominant_background(next);
        // A clear does not leave reverse video behind: such blanks are written instead.
        if (!colours.erases_as_written(fill)) fill.reset();
        blank.resize(area);
        if (fill) blank.set_style(area, Style{std::nullopt, fill, std::nullopt});
        base = &blank;
        AppendingEncoder clear(AppendingSink(body), state, area.right(), colours);
        clear.clear_screen(fill);
        state = clear.state();
    }

    RowWriter rows(next, *base, colours);
    const WriterState before = state;
    std::vector<std::uint16_t> changed;
    for (std::uint16_t y = area.y; y < area.bottom(); ++y) {
        if (!rows.find_changes(y)) continue;
        rows.write_cheapest(body, state);
        if (!whole) changed.push_back(y);
    }
    if (changed.size() > 1 && body.size() < SYNC_THRESHOLD) {
        // A few rows changed, as when the selection moves. Each row is written on its own, so
        // any order shows the same screen; from the bottom up, the first row written may be
        // the one whose background the pen already has (a highlight moving the other way), so
        // one colour change less. The cheaper order is kept.
        WriterState upward = before;
        std::string reversed;
        for (auto y = changed.rbegin(); y != changed.rend(); ++y) {
            rows.find_changes(*y);
            rows.write_cheapest(reversed, upward);
        }
        if (reversed.size() < body.size()) {
            body = std::move(reversed);
            state = upward;
        }
    }

    if (body.size() < SYNC_THRESHOLD) return body;
    std::string out;
    out.reserve(body.size() + SYNC_BEGIN.size() + SYNC_END.size());
    out += SYNC_BEGIN;
    out += body;
    out += SYNC_END;
    return out;
}

}  // namespace hostlark::term
