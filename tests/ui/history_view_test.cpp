#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screen.h"
#include "ui/dialog_frame.h"

namespace hostlark::testing {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;
using ui::centered_rect;

struct LogRow {
    std::chrono::system_clock::duration ago;
    std::string host;
    std::string status;
    std::string latency;
};

class HistoryView : public ::testing::Test {
  protected:
    UtcZone zone;
    HostHistory kept;
    std::vector<HistoryEntry>& entries = kept.rows;
    DrawContext ctx{fixed_now(), false, &kept};

    // The view is handed the rows of its host, oldest first, as the log reader gives them.
    void set_rows(const std::vector<LogRow>& rows) {
        entries.clear();
        for (const auto& r : rows) {
            if (r.host != "8.8.8.8") continue;
            entries.push_back(
                HistoryEntry{std::chrono::floor<std::chrono::seconds>(ctx.now - r.ago),
                             r.latency.empty() ? 0 : std::stod(r.latency), r.status == "UP"});
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.at < b.at; });
    }

    // google (8.8.8.8) and a second host whose rows must never count.
    static App two_hosts(HistoryRange range) {
        auto a = host("8.8.8.8", "wan", "google");
        auto b = host("8.8.8.9");
        App app = app_with({{a, state(a, true, 1, {})}, {b, state(b, true, 1, {})}});
        app.mode = mode::History{0, range};
        return app;
    }

    const term::Rect dialog = centered_rect(72, 46, term::Rect{0, 0, 120, 40});
    std::uint16_t x0() const { return static_cast<std::uint16_t>(dialog.x + 1); }
    std::uint16_t row(int line) const { return static_cast<std::uint16_t>(dialog.y + line); }

    std::string line(const Screen& s, int n) const {
        std::string text = s.text(x0(), row(n), static_cast<std::uint16_t>(dialog.width - 2));
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
};

TEST_F(HistoryView, FiguresFromTheRows) {
    set_rows({
        {minutes(10), "8.8.8.8", "UP", "10"},
        {minutes(20), "8.8.8.8", "UP", "20"},
        {hours(1), "8.8.8.8", "up", "5"},  // not exactly UP: down
        {hours(2), "8.8.8.8", "DOWN", ""},
        {hours(24), "8.8.8.8", "UP", "30"},               // exactly at the cut-off
        {hours(24) + seconds(1), "8.8.8.8", "DOWN", ""},  // just before it
        {minutes(5), "8.8.8.9", "DOWN", ""},
        {minutes(5), "8.8.8.8 ", "DOWN", ""},
    });
    App app = two_hosts(HistoryRange::Last24h);
    Screen s = render(app, 120, 40, ctx);
    // Each row stands for the probing up to the next one, two intervals at most: five rows
    // of a host probed every two minutes are 20 minutes of data. No roll-ups are kept.
    const std::vector<std::string> expected{
        "",
        "range: [8h]  [24h]  [7d]  [30d]  [1y]",
        "data for 20m of 24h",
        "",
        "checks: 5   up: 3   down: 2",
        "uptime: 60.00%   avg latency: 20.0 ms",
        "last down: 2025-03-07 13:05:09",
        "uptime 24h: —   7d: —   30d: —",
        "",
        "timeline: ▓ up  ▓ any down  · no data",
    };
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(line(s, static_cast<int>(i) + 1), expected[i]) << "line " << i + 1 << s.dump();
    EXPECT_EQ(line(s, 12), "now →→ 24h ago");
    EXPECT_EQ(line(s, 13), "");
    EXPECT_EQ(line(s, 14), "[←/→] range   [o] outages   [Esc/h] close");

    const std::string title = " ▐ history: google ▌ ";
    auto at = s.find(title);
    ASSERT_TRUE(at) << s.dump();
    EXPECT_EQ(at->second, dialog.y);
    EXPECT_EQ(s.at(dialog.x, dialog.y).fg, app.theme().border);
    EXPECT_EQ(s.at(x0(), row(2)).bg, app.theme().popup_bg);

    const Theme& t = app.theme();
    struct Colour {
        int line;
        std::uint16_t x;
        Rgb fg;
        bool bold;
    };
    const std::vector<Colour> colours{
        {2, 0, t.text_dim, false},     // "range: "
        {2, 7, t.text_dim, false},     // [8h]
        {2, 13, t.accent, true},       // [24h]
        {2, 20, t.text_dim, false},    // [7d]
        {2, 26, t.text_dim, false},    // [30d]
        {3, 0, t.text_dim, false},     // "data for "
        {5, 0, t.text_dim, false},     // "checks: "
        {5, 8, t.text_bright, true},   // 5
        {5, 16, t.up, true},           // 3
        {5, 26, t.down, true},         // 2
        {6, 8, t.down, true},          // 60.00% is under 95
        {6, 30, t.text_bright, true},  // 20.0 ms
        {7, 0, t.text_dim, false},     // "last down: "
        {7, 11, t.down, false},        // the time
        {8, 12, t.text_dim, true},     // no hours: —
        {10, 0, t.text_dim, false},   {12, 0, t.text_dim, false},
        {12, 7, t.text_dim, false},   {14, 0, t.text_dim, false},
    };
    for (const auto& c : colours) {
        const auto& cell = s.at(static_cast<std::uint16_t>(x0() + c.x), row(c.line));
        EXPECT_EQ(cell.fg, c.fg) << "line " << c.line << " x " << c.x;
        EXPECT_EQ(cell.bold, c.bold) << "line " << c.line << " x " << c.x;
    }
    EXPECT_FALSE(s.at(static_cast<std::uint16_t>(x0() + 11), row(2)).fg)
        << "the gap between ranges is unstyled";
}

// Rows of several echoes add a line of link figures under the uptime, and everything below it
// moves down by one; the loss is in warn while some echoes came back.
TEST_F(HistoryView, RowsOfSeveralEchoesAddLossP95AndJitter) {
    auto echo_row = [&](std::chrono::minutes ago, bool up, double latency, std::uint32_t received,
                        std::optional<double> jitter) {
        HistoryEntry e{std::chrono::floor<std::chrono::seconds>(ctx.now - ago), latency, up};
        e.echoes = EchoCounts{5, received, jitter};
        return e;
    };
    // The worked example of the link figures, oldest first.
    entries = {echo_row(minutes(40), true, 10, 5, 2.0), echo_row(minutes(30), true, 21, 3, 1.5),
               echo_row(minutes(20), false, 0, 0, std::nullopt),
               echo_row(minutes(10), true, 14, 5, 1.0)};
    App app = two_hosts(HistoryRange::Last24h);
    Screen s = render(app, 120, 40, ctx);
    const std::vector<std::string> expected{
        "",
        "range: [8h]  [24h]  [7d]  [30d]  [1y]",
        "data for 16m of 24h",
        "",
        "checks: 4   up: 3   down: 1",
        "uptime: 75.00%   avg latency: 15.0 ms",
        "loss: 35.0%   p95: 21 ms   jitter: 1.5 ms",
        "last down: 2025-03-07 13:45:09",
        "uptime 24h: —   7d: —   30d: —",
        "",
        "timeline: ▓ up  ▓ any down  · no data",
    };
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(line(s, static_cast<int>(i) + 1), expected[i]) << "line " << i + 1 << s.dump();
    EXPECT_EQ(line(s, 13), "now →→ 24h ago");
    EXPECT_EQ(line(s, 15), "[←/→] range   [o] outages   [Esc/h] close");
    const Theme& t = app.theme();
    EXPECT_EQ(s.at(x0(), row(7)).fg, t.text_dim);
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(x0() + 6), row(7)).fg, t.warn) << "35.0%";
    EXPECT_TRUE(s.at(static_cast<std::uint16_t>(x0() + 6), row(7)).bold);
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(x0() + 19), row(7)).fg, t.text_bright) << "21 ms";
    // The newest slot holds the up row of ten minutes ago: the timeline is one line lower.
    EXPECT_EQ(s.at(x0(), row(12)).symbol, "▓");

    // Every echo back: the loss reads in up; no pairs of replies: no jitter.
    entries = {echo_row(minutes(10), true, 4, 5, std::nullopt)};
    Screen clean = render(app, 120, 40, ctx);
    EXPECT_EQ(line(clean, 7), "loss: 0.0%   p95: 4.0 ms   jitter: —") << clean.dump();
    EXPECT_EQ(clean.at(static_cast<std::uint16_t>(x0() + 6), row(7)).fg, t.up);
}

// Where the log does not reach back over the range, the roll-ups speak for the time before it
// and the view says so: whose sums, the period a down probe lies in, estimates marked as such.
TEST_F(HistoryView, RollupsSpeakWhereTheLogDoesNotReach) {
    const auto now = std::chrono::floor<seconds>(ctx.now);  // 14:05:09
    kept.log_start = now - minutes(30);
    // In the hour after those the roll-ups hold: the rows count from there.
    entries = {HistoryEntry{now - minutes(20), 20, true}, HistoryEntry{now - minutes(2), 20, true}};
    App app = two_hosts(HistoryRange::Last8h);
    for (int h = 1; h <= 3; ++h)
        for (int i = 0; i < 60; ++i) {
            const bool up = h != 3 || i != 0;
            add_probe(kept.hours, "8.8.8.8", hour_start(now) - hours(h) + minutes(i),
                      ProbeSample{up, up ? 20.0 : 0, 3, up ? 3u : 0u, std::nullopt});
        }
    Screen s = render(app, 120, 40, ctx);
    const std::vector<std::string> expected{
        "data for 3h 02m of 8h, hourly sums before 2025-03-07 14:00",
        "",
        "checks: 181   up: 180   down: 1",
        "uptime: 99.45%   avg latency: 20.0 ms",
        "loss: 0.6%   p95: ≈20 ms   jitter: —",
        "last down: between 2025-03-07 11:00 and 2025-03-07 12:00",
        "uptime 24h: 99.44%   7d: 99.44%   30d: 99.44%",
    };
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(line(s, static_cast<int>(i) + 3), expected[i]) << "line " << i + 3 << s.dump();
    const Theme& t = app.theme();
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(x0() + 12), row(9)).fg, t.up) << "99.44%";
    // The hour of the down probe, 11:00 to 12:00, is down in all five slots it touches of the
    // 15 minutes from 06:05:09, newest leftmost; before it nothing is known, after it up.
    for (int k = 18; k <= 24; ++k)
        EXPECT_EQ(s.at(static_cast<std::uint16_t>(x0() + 2 * (31 - k)), row(12)).fg,
                  k == 18   ? t.text_dim
                  : k == 24 ? t.up
                            : t.down)
            << "slot " << k << s.dump();

    // Opened at a time in the past, the range ends there and a key brings it back to now.
    app.mode = mode::History{0, HistoryRange::Last8h, now - hours(1)};
    Screen anchored = render(app, 120, 40, ctx);
    EXPECT_EQ(line(anchored, 13), "2025-03-07 13:05 →→ 8h before") << anchored.dump();
    EXPECT_EQ(line(anchored, 15), "[←/→] range   [End] now   [o] outages   [Esc/h] close");
}

TEST_F(HistoryView, TimelineMarksNewestFirst) {
    set_rows({
        {minutes(10), "8.8.8.8", "UP", "10"},
        {minutes(20), "8.8.8.8", "UP", "20"},
        {hours(1), "8.8.8.8", "DOWN", ""},
        {hours(2), "8.8.8.8", "DOWN", ""},
        {hours(3) + minutes(1), "8.8.8.8", "UP", "1"},  // slot 19: one down is enough
        {hours(3) + minutes(2), "8.8.8.8", "DOWN", ""},
        {hours(4) + minutes(1), "8.8.8.8", "UP", "1"},  // slot 15: one up, two down is down
        {hours(4) + minutes(2), "8.8.8.8", "DOWN", ""},
        {hours(4) + minutes(3), "8.8.8.8", "DOWN", ""},
        {hours(5), "8.8.8.8", "UP", "1"},
        {hours(6), "8.8.8.8", "UP", "1"},
    });
    App app = two_hosts(HistoryRange::Last8h);
    Screen s = render(app, 120, 40, ctx);
    const Theme& t = app.theme();
    EXPECT_EQ(line(s, 5), "checks: 11   up: 6   down: 5") << s.dump();
    EXPECT_EQ(line(s, 12), "now →→ 8h ago");
    EXPECT_EQ(line(s, 2).substr(0, 11), "range: [8h]");

    // 32 slots of 15 minutes from 8 hours ago, drawn from the newest (slot 31) leftwards; a
    // slot without a row has no data, whatever the uptime.
    const std::vector<int> down_slots{15, 19, 24, 28};
    const std::vector<int> up_slots{8, 12, 30, 31};
    auto in = [](const std::vector<int>& slots, int k) {
        return std::find(slots.begin(), slots.end(), k) != slots.end();
    };
    std::string marks;
    for (int k = 31; k >= 0; --k) {
        if (k < 31) marks += " ";
        marks += in(down_slots, k) || in(up_slots, k) ? "▓" : "·";
    }
    EXPECT_EQ(line(s, 11), marks);
    for (int k = 0; k < 32; ++k) {
        const auto x = static_cast<std::uint16_t>(x0() + 2 * (31 - k));
        EXPECT_EQ(s.at(x, row(11)).fg, in(down_slots, k) ? t.down
                                       : in(up_slots, k) ? t.up
                                                         : t.text_dim)
            << "slot " << k;
        if (k < 31) {
            EXPECT_FALSE(s.at(static_cast<std::uint16_t>(x + 1), row(11)).fg) << "gap " << k;
        }
    }
}

// At the common sizes the timeline stays inside the dialog, starts with the newest slot at
// the left, as the axis below it says, and goes back as far as there is room: with a space
// between marks when all of them fit so, else one column a mark.
TEST_F(HistoryView, TimelineFitsTheDialogNewestLeftmost) {
    struct Case {
        std::uint16_t width, height;
        HistoryRange range;
        term::Rect dialog;
        int shown;
        bool spaced;
    };
    const std::vector<Case> cases{
        {80, 24, HistoryRange::Last8h, {11, 4, 58, 16}, 32, false},
        {80, 24, HistoryRange::Last24h, {11, 4, 58, 16}, 48, false},
        {80, 24, HistoryRange::Last7d, {11, 4, 58, 16}, 56, false},
        {120, 40, HistoryRange::Last8h, {17, 11, 86, 18}, 32, true},
        {120, 40, HistoryRange::Last24h, {17, 11, 86, 18}, 48, false},
        {120, 40, HistoryRange::Last7d, {17, 11, 86, 18}, 84, false},
    };
    for (const auto& c : cases) {
        const int slots = timeline_slots(c.range);
        const auto slot = seconds(timeline_slot_width_s(c.range));
        const auto span = seconds(history_range_span_s(c.range));
        const int oldest_shown = slots - c.shown;
        // Down: the newest slot, the one before it, the oldest shown and the one before that
        // (which must not appear). A reply in the middle of every slot: each has data, and
        // one down among them is enough to make a slot down.
        std::vector<LogRow> rows{
            {seconds(1), "8.8.8.8", "DOWN", ""},
            {slot + seconds(1), "8.8.8.8", "DOWN", ""},
            {span - oldest_shown * slot - seconds(1), "8.8.8.8", "DOWN", ""},
        };
        if (oldest_shown > 0)
            rows.push_back({span - (oldest_shown - 1) * slot - seconds(1), "8.8.8.8", "DOWN", ""});
        for (int i = 0; i < slots; ++i)
            rows.push_back({i * slot + slot / 2, "8.8.8.8", "UP", "2"});
        set_rows(rows);
        App app = two_hosts(c.range);
        Screen s = render(app, c.width, c.height, ctx);
        const Theme& t = app.theme();
        const std::string label = history_range_label(c.range);
        const std::string where =
            std::to_string(c.width) + "x" + std::to_string(c.height) + " " + label + s.dump();

        const auto x = static_cast<std::uint16_t>(c.dialog.x + 1);
        const auto inner = static_cast<std::uint16_t>(c.dialog.width - 2);
        auto y = [&](int n) { return static_cast<std::uint16_t>(c.dialog.y + n); };
        ASSERT_EQ(s.text(c.dialog.x, c.dialog.y, 1), "╭") << where;
        ASSERT_EQ(s.text(static_cast<std::uint16_t>(c.dialog.right() - 1),
                         static_cast<std::uint16_t>(c.dialog.bottom() - 1), 1),
                  "╯")
            << where;
        const std::string axis = "now →→ " + label + " ago";
        EXPECT_EQ(s.text(x, y(12), static_cast<std::uint16_t>(term::text_width(axis) + 1)),
                  axis + " ")
            << where;
        EXPECT_EQ(s.text(x, y(14), 41), "[←/→] range   [o] outages   [Esc/h] close") << where;

        const int step = c.spaced ? 2 : 1;
        std::string expected;
        for (int k = 0; k < c.shown; ++k)
            expected += k == 0 || !c.spaced ? "▓" : " ▓";
        const auto used = static_cast<std::uint16_t>(step * c.shown - (step - 1));
        expected += std::string(inner - used, ' ');
        EXPECT_EQ(s.text(x, y(11), inner), expected) << where;
        EXPECT_EQ(s.text(static_cast<std::uint16_t>(c.dialog.right() - 1), y(11), 1), "│") << where;
        for (int k = 0; k < c.shown; ++k) {
            const bool down = k == 0 || k == 1 || k == c.shown - 1;
            EXPECT_EQ(s.at(static_cast<std::uint16_t>(x + step * k), y(11)).fg,
                      down ? t.down : t.up)
                << "mark " << k << " of " << where;
        }
    }
}

TEST_F(HistoryView, UptimeColourThresholds) {
    struct Case {
        int ups, downs;
        std::string text;
        Rgb Theme::*colour;
    };
    const std::vector<Case> cases{
        {99, 1, "99.00%", &Theme::up},     {100, 0, "100.00%", &Theme::up},
        {19, 1, "95.00%", &Theme::accent}, {2, 1, "66.67%", &Theme::down},
        {0, 0, "—", &Theme::text_dim},
    };
    for (const auto& c : cases) {
        std::vector<LogRow> rows;
        for (int i = 0; i < c.ups; ++i)
            rows.push_back({minutes(30 + i), "8.8.8.8", "UP", "4"});
        for (int i = 0; i < c.downs; ++i)
            rows.push_back({minutes(200 + i), "8.8.8.8", "DOWN", ""});
        set_rows(rows);
        App app = two_hosts(HistoryRange::Last24h);
        Screen s = render(app, 120, 40, ctx);
        EXPECT_EQ(line(s, 6).substr(0, 8 + c.text.size()), "uptime: " + c.text) << s.dump();
        EXPECT_EQ(s.at(static_cast<std::uint16_t>(x0() + 8), row(6)).fg, app.theme().*c.colour)
            << c.text;
    }
}

TEST_F(HistoryView, NoRowsShowEmptyFigures) {
    App app = two_hosts(HistoryRange::Last7d);
    Screen s = render(app, 120, 40, ctx);
    const Theme& t = app.theme();
    EXPECT_EQ(line(s, 5), "checks: 0   up: 0   down: 0") << s.dump();
    // Nothing is known, and nothing is made up: no share, no average, no colour of either.
    EXPECT_EQ(line(s, 6), "uptime: —   avg latency: —");
    EXPECT_EQ(line(s, 7), "last down: none");
    EXPECT_EQ(line(s, 3), "data for 0s of 7d");
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(x0() + 11), row(7)).fg, t.up);
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(x0() + 8), row(6)).fg, t.text_dim);
    EXPECT_EQ(line(s, 12), "now →→ 7d ago");
    // [7d] current, the others dim.
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(x0() + 20), row(2)).fg, t.accent);
    EXPECT_TRUE(s.at(static_cast<std::uint16_t>(x0() + 20), row(2)).bold);
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(x0() + 13), row(2)).fg, t.text_dim);
    // All 84 slots fit the 84 inner columns one column a mark, each "no data".
    for (std::uint16_t k = 0; k < 84; ++k) {
        EXPECT_EQ(s.at(static_cast<std::uint16_t>(x0() + k), row(11)).symbol, "·") << k;
        EXPECT_EQ(s.at(static_cast<std::uint16_t>(x0() + k), row(11)).fg, t.text_dim) << k;
    }
}

// A dialog 44 columns wide shows the newest 42 of the 84 slots, one column each: the newest
// at the left edge and slot 42 at the right one; slot 41 is left out.
TEST_F(HistoryView, NarrowDialogShowsTheNewestSlots) {
    set_rows({
        {hours(85), "8.8.8.8", "DOWN", ""},               // slot 41: left out
        {hours(84) - seconds(1), "8.8.8.8", "DOWN", ""},  // slot 42: the oldest shown
        {hours(30), "8.8.8.8", "UP", "3"},
        {hours(30), "8.8.8.8", "UP", "3"},
        {hours(30), "8.8.8.8", "UP", "3"},
        {hours(30), "8.8.8.8", "UP", "3"},
        {hours(1), "8.8.8.8", "UP", "3"},  // slot 83, the newest: one up, two down
        {hours(1), "8.8.8.8", "DOWN", ""},
        {hours(1), "8.8.8.8", "DOWN", ""},
    });
    App app = two_hosts(HistoryRange::Last7d);
    const term::Rect narrow = centered_rect(72, 46, term::Rect{0, 0, 60, 40});
    ASSERT_EQ(narrow, (term::Rect{8, 11, 44, 18}));
    Screen s = render(app, 60, 40, ctx);
    const Theme& t = app.theme();
    const auto y = static_cast<std::uint16_t>(narrow.y + 11);
    // The ups of 30 hours ago are in slot 69, the 15th column; the other slots have no data.
    std::string marks;
    for (int k = 0; k < 42; ++k)
        marks += k == 0 || k == 14 || k == 41 ? "▓" : "·";
    EXPECT_EQ(s.text(static_cast<std::uint16_t>(narrow.x + 1), y, 42), marks) << s.dump();
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(narrow.x + 1), y).fg, t.down) << "the newest slot";
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(narrow.x + 2), y).fg, t.text_dim);
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(narrow.x + 15), y).fg, t.up);
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(narrow.right() - 3), y).fg, t.text_dim);
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(narrow.right() - 2), y).fg, t.down) << "slot 42";
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(narrow.right() - 1), y).symbol, "│");
}

}  // namespace
}  // namespace hostlark::testing
