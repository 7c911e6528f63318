/*
 * Builds outage lists by hand, draws them through a whole app frame and compares the resulting
 * cells with exact expected text and theme colours. Each test puts a list into the app's mode,
 * renders it, and cuts the box's inner rows out of the screen, so row indexes count from just
 * below the top border. The expected times hold only because the clock is fixed and local time is
 * held at UTC.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen.h"

namespace hostlark::testing {
namespace {

using namespace std::chrono_literals;

// The list's rows inside its border, trailing blanks cut.
std::vector<std::string> list_rows(const Screen& s) {
    std::vector<std::string> rows;
    const auto title = s.find("Outages ▌");
    EXPECT_TRUE(title) << s.dump();
    // The expectation above doesn't stop the function, so this return keeps the missing title from
    // being dereferenced; the caller then gets no rows.
    if (!title) return rows;
    const std::uint16_t top = title->second;
    std::uint16_t left = title->first;
    // Walks outward along the title's row to the corners, since the box's position depends on the
    // screen size.
    while (left > 0 && s.at(left, top).symbol != "╭")
        --left;
    std::uint16_t right = title->first;
    while (right + 1 < s.buf.area().width && s.at(right, top).symbol != "╮")
        ++right;
    for (auto y = static_cast<std::uint16_t>(top + 1); y < s.buf.area().height; ++y) {
        if (s.at(left, y).symbol == "╰") break;
        std::string text = s.text(static_cast<std::uint16_t>(left + 1), y,
                                  static_cast<std::uint16_t>(right - left - 1));
        // On an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is
        // erased and the row stays as an empty string.
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
    }
    return rows;
}

struct OutageList : ::testing::Test {
    UtcZone zone;
    const WallSeconds now = std::chrono::floor<std::chrono::seconds>(fixed_now());
    App app = app_with({{host("web"), state(host("web"), true, 1, {})}});

    OutageEntry entry(std::string label, Outage o) {
        return OutageEntry{label, label, "default", std::move(o)};
    }
};

// Newest first, one row an outage, the selected one in the selection colours; what an outage
// of the log and one of the roll-ups can say, each as it knows it.
TEST_F(OutageList, RowsSayWhatIsKnown) {
    // The first two times bound the failures: 12 and 1 minutes ago make "at least 11m".
    Outage ongoing{now - 12min, now - 1min, now - 13min};
    ongoing.probes = 12;
    // The third and fourth times lie just outside the failures: from 2 minutes before to 12
    // minutes after the start makes "at most 14m", and the End column shows the latter, 11:17.
    Outage recovered{now - 3h, now - 3h + 10min, now - 3h - 2min, now - 3h + 12min, 6};
    recovered.ended = OutageEnd::Recovered;
    Outage hours{now - 50h, now - 47h};
    hours.probes = 40;
    hours.resolution = OutageResolution::Hours;
    hours.ended = OutageEnd::Recovered;
    Outage blip{now - 5h, now - 5h, now - 5h - 1min, now - 5h + 1min, 1, true};
    mode::Outages list{{entry("a-very-long-host-name-that-is-cut", ongoing),
                        entry("web", recovered), entry("web", blip), entry("db", hours)},
                       true};
    list.cursor = 1;
    // The mode holds a copy, so later changes must go through app.mode, not `list`.
    app.mode = list;
    Screen s = render(app, 120, 40);
    const std::vector<std::string> rows = list_rows(s);
    ASSERT_GE(rows.size(), 8u) << s.dump();
    EXPECT_EQ(rows[0], "3 outages, newest first   group: all   1 blip hidden");
    EXPECT_EQ(rows[2], "Host                      Start             End            Failed  Length");
    EXPECT_EQ(rows[3],
              "a-very-long-host-name-th  2025-03-07 13:53  ongoing            12  "
              "at least 11m, ongoing");
    // The end says only what the start leaves unsaid: here the same day's time.
    EXPECT_EQ(rows[4],
              "web                       2025-03-07 11:05  11:17               6  "
              "10m, at most 14m");
    // The hidden blip takes no row, so the fourth entry follows the second directly.
    EXPECT_EQ(rows[5],
              "db                        2025-03-05 12:05  15:05              40  "
              "at most 3h 00m, by the hour");
    EXPECT_EQ(rows.back(), "[Enter] history   [f] group   [b] blips   [E] export   [Esc/o] close");
    const Theme& t = app.theme();
    const auto at = s.find("web                       2025");
    ASSERT_TRUE(at);
    EXPECT_EQ(s.at(at->first, at->second).bg, t.selection_bg);
    EXPECT_EQ(s.at(at->first, at->second).fg, t.selection_fg);
    const auto first = s.find("a-very-long");
    ASSERT_TRUE(first);
    EXPECT_EQ(s.at(first->first, first->second).fg, t.text_bright);
    // Offset 44 is the End column: 24 for the host, 2 blanks, 16 for the start, 2 blanks.
    EXPECT_EQ(s.at(static_cast<std::uint16_t>(first->first + 44), first->second).fg, t.down)
        << "ongoing";

    // The blip shown too, and a list with nothing to show says why.
    std::get<mode::Outages>(app.mode).blips = true;
    EXPECT_EQ(list_rows(render(app, 120, 40))[0],
              "4 outages, newest first   group: all   blips shown");
    app.mode = mode::Outages{{entry("web", blip)}, true};
    const auto empty = list_rows(render(app, 120, 40));
    EXPECT_EQ(empty[0], "0 outages, newest first   group: all   1 blip hidden");
    EXPECT_EQ(empty[3], "No outages but blips ([b] shows them).");
}

// A long list scrolls as the selection moves, and the hint says where the selection is.
TEST_F(OutageList, ALongListFollowsTheSelection) {
    mode::Outages list{{}, true};
    for (int i = 0; i < 60; ++i) {
        // Start equals end as in a blip, but the blip flag isn't set, so these rows are listed.
        Outage o{now - std::chrono::hours(i + 1), now - std::chrono::hours(i + 1),
                 now - std::chrono::hours(i + 1) - 1min, now - std::chrono::hours(i + 1) + 1min, 1};
        o.ended = OutageEnd::Recovered;
        list.entries.push_back(entry("h" + std::to_string(i), o));
    }
    // The cursor counts from 0, so 45 reads as "46 of 60".
    list.cursor = 45;
    app.mode = list;
    Screen s = render(app, 100, 30);
    const auto rows = list_rows(s);
    // The blank after the name ends the match at the whole host name.
    EXPECT_NE(std::find_if(rows.begin(), rows.end(),
                           [](const std::string& r) { return r.starts_with("h45 "); }),
              rows.end())
        << s.dump();
    EXPECT_EQ(std::find_if(rows.begin(), rows.end(),
                           [](const std::string& r) { return r.starts_with("h0 "); }),
              rows.end());
    EXPECT_EQ(rows[0], "60 outages, newest first (46 of 60)   group: all");
    EXPECT_GT(s.result.help_scroll, 0u);
}

}  // namespace
}  // namespace hostlark::testing
