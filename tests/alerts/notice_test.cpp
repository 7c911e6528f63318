/*
 * Feeds host changes with chosen times into a Batcher and checks the notices it hands back, then
 * checks the wording of a single notice and of its numbers. A batcher is driven in one order:
 * add() takes a change and its time, next_due() tells when something will be ready, and take_due()
 * removes and returns what is ready at the time given. The times are T0 or offsets from it, so the
 * tests neither sleep nor read the clock.
 */
#include "alerts/notice.h"

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace hostlark::alerts {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// A fixed point one hour after the clock's epoch, so it differs from a default-constructed time
// point and does not depend on when the tests run.
const Clock::time_point T0 = Clock::time_point{} + std::chrono::hours(1);

// Builds a change from UP whose since and time fall on the same day. The display name starts out
// as the host, and tests that need an alias or another day overwrite those fields.
HostChange change(std::string host, std::string group, std::string state) {
    HostChange c;
    // Copied rather than moved, because the next line reads host again.
    c.host = host;
    c.display_name = host;
    c.group = std::move(group);
    c.state = std::move(state);
    c.previous_state = "UP";
    c.since = "2024-05-01 12:03:04";
    c.time = "2024-05-01 12:03:04";
    return c;
}

std::vector<std::string> titles(const std::vector<Notice>& notices) {
    std::vector<std::string> out;
    for (const Notice& notice : notices)
        out.push_back(notice.title);
    return out;
}

TEST(Batcher, GroupsEachGroupAndStateOfThreeOrMoreIntoOneNotice) {
    struct Case {
        const char* what;
        std::vector<HostChange> changes;
        std::vector<std::string> expected;
    };
    // Group and state must both match for changes to form a set. In "same state, other groups" lab
    // has only a and c, two changes, so all three stay single in order of arrival. In the last
    // case lab has five changes, but y is UP and stays out of the set of four.
    const std::vector<Case> cases = {
        {"one change", {change("web1", "lab", "DOWN")}, {"web1 is DOWN"}},
        {"two of a group stay apart",
         {change("a", "lab", "DOWN"), change("b", "lab", "DOWN")},
         {"a is DOWN", "b is DOWN"}},
        {"three of a group",
         {change("a", "lab", "DOWN"), change("b", "lab", "DOWN"), change("c", "lab", "DOWN")},
         {"3 hosts down in group lab"}},
        {"outside any group",
         {change("a", "", "UP"), change("b", "", "UP"), change("c", "", "UP")},
         {"3 hosts up"}},
        {"same state, other groups",
         {change("a", "lab", "DOWN"), change("b", "office", "DOWN"), change("c", "lab", "DOWN")},
         {"a is DOWN", "b is DOWN", "c is DOWN"}},
        {"same group, other states",
         {change("a", "lab", "DOWN"), change("b", "lab", "DEGRADED"), change("c", "lab", "DOWN")},
         {"a is DOWN", "b is DEGRADED", "c is DOWN"}},
        {"a set among singles keeps the place of its first change",
         {change("x", "office", "UP"), change("a", "lab", "FLAPPING"), change("y", "lab", "UP"),
          change("b", "lab", "FLAPPING"), change("c", "lab", "FLAPPING"),
          change("d", "lab", "FLAPPING")},
         {"x is UP", "4 hosts flapping in group lab", "y is UP"}},
    };
    for (const Case& c : cases) {
        Batcher batcher;
        for (const HostChange& ch : c.changes)
            batcher.add(ch, T0);
        // All changes came in at T0, so a single take at the end of the window must return every
        // one and leave the batcher empty.
        EXPECT_EQ(titles(batcher.take_due(T0 + GROUP_WINDOW)), c.expected) << c.what;
        EXPECT_TRUE(batcher.empty()) << c.what;
    }
}

TEST(Batcher, GroupedNoticeKeepsEveryChangeAndListsNamesWithinBounds) {
    Batcher batcher;
    std::vector<HostChange> changes;
    for (int i = 0; i < 12; ++i) {
        HostChange c = change("host-" + std::to_string(i), "lab", "DOWN");
        // The alias is what a user knows a host by.
        c.display_name = "server number " + std::to_string(i) + " of the long rack row";
        // The arrivals spread over 11 ms, still inside the window the first one opened, so one
        // take gives one notice.
        batcher.add(c, T0 + milliseconds(i));
    }
    const auto due = batcher.take_due(T0 + GROUP_WINDOW);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].title, "12 hosts down in group lab");
    ASSERT_EQ(due[0].changes.size(), 12u);
    EXPECT_EQ(due[0].changes[11].host, "host-11");
    // With position 0, rfind can match only at the start, which makes this a prefix check.
    EXPECT_EQ(due[0].body.rfind("server number 0 of the long rack row, server number 1", 0), 0u)
        << due[0].body;
    // The twelve names with their separators come to 456 bytes, so the body is cut short while the
    // changes stay complete. The extra 20 bytes are room for the ending after the names.
    EXPECT_LE(due[0].body.size(), MOST_LISTED_BYTES + 20) << due[0].body;
    EXPECT_TRUE(due[0].body.ends_with(" more")) << due[0].body;
}

TEST(Batcher, HoldsChangesForTheWindowFromTheFirstOne) {
    Batcher batcher;
    EXPECT_FALSE(batcher.next_due());
    batcher.add(change("a", "lab", "DOWN"), T0);
    batcher.add(change("b", "lab", "DOWN"), T0 + milliseconds(1500));
    // A later change does not push the window out.
    ASSERT_TRUE(batcher.next_due());
    EXPECT_EQ(*batcher.next_due(), T0 + GROUP_WINDOW);
    // A take one millisecond early returns nothing and drops nothing, as the next take shows.
    EXPECT_TRUE(batcher.take_due(T0 + GROUP_WINDOW - milliseconds(1)).empty());
    EXPECT_EQ(titles(batcher.take_due(T0 + GROUP_WINDOW)),
              (std::vector<std::string>{"a is DOWN", "b is DOWN"}));
    EXPECT_FALSE(batcher.next_due());

    // The next change opens a window of its own.
    const auto later = T0 + std::chrono::seconds(10);
    batcher.add(change("c", "lab", "UP"), later);
    EXPECT_EQ(*batcher.next_due(), later + GROUP_WINDOW);
    EXPECT_TRUE(batcher.take_due(later + milliseconds(10)).empty());
    EXPECT_EQ(titles(batcher.take_due(later + GROUP_WINDOW)),
              (std::vector<std::string>{"c is UP"}));
}

TEST(Batcher, TestNoticeIsNeverHeld) {
    Batcher batcher(milliseconds(2000));
    batcher.add(change("a", "lab", "DOWN"), T0);
    // The test change is due at its own arrival time, so taking at that moment returns it alone,
    // without cutting short the window of a.
    batcher.add(test_notice("2024-05-01 12:00:00").changes.front(), T0 + milliseconds(100));
    EXPECT_EQ(*batcher.next_due(), T0 + milliseconds(100));
    const auto due = batcher.take_due(T0 + milliseconds(100));
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].changes.front().state, "TEST");
    EXPECT_EQ(due[0].title, "hostlark test alert");
    // The held change still waits for its window.
    EXPECT_EQ(*batcher.next_due(), T0 + GROUP_WINDOW);
    EXPECT_EQ(titles(batcher.take_due(T0 + GROUP_WINDOW)), (std::vector<std::string>{"a is DOWN"}));
}

TEST(Notice, SingleBodySaysSincePreviousStateAndFigures) {
    struct Case {
        const char* what;
        HostChange change;
        std::string title, body;
    };
    HostChange down = change("web1", "lab", "DOWN");
    HostChange aliased = change("10.0.0.1", "lab", "UP");
    aliased.display_name = "router";
    aliased.previous_state = "DOWN";
    aliased.since = "2024-04-30 23:59:58";
    // Figures are rounded to one decimal and lose a trailing zero: 120.04 becomes 120.0 and shows
    // as 120.
    aliased.latency_ms = 120.04;
    HostChange degraded = change("db", "", "DEGRADED");
    degraded.latency_ms = 0.26;
    degraded.loss_pct = 20;
    // An empty previous state leaves the "was" part out of the body altogether.
    degraded.previous_state.clear();
    const std::vector<Case> cases = {
        {"same day: the clock time alone", down, "web1 is DOWN", "since 12:03:04, was UP"},
        {"other day: the whole time, alias for a title", aliased, "router is UP",
         "since 2024-04-30 23:59:58, was DOWN, 120 ms"},
        {"latency and loss", degraded, "db is DEGRADED", "since 12:03:04, 0.3 ms, 20% loss"},
    };
    for (const Case& c : cases) {
        const Notice notice = single_notice(c.change);
        EXPECT_EQ(notice.title, c.title) << c.what;
        EXPECT_EQ(notice.body, c.body) << c.what;
    }
}

// Large values are written out in full, without an exponent. A tiny negative value rounds to zero
// and must not keep its minus sign, and NaN or infinity gives empty text.
TEST(Notice, PlainDecimal) {
    EXPECT_EQ(plain_decimal(12.3), "12.3");
    EXPECT_EQ(plain_decimal(120), "120");
    EXPECT_EQ(plain_decimal(0.0004), "0");
    EXPECT_EQ(plain_decimal(1e20), "100000000000000000000");
    EXPECT_EQ(plain_decimal(-0.0001), "0");
    EXPECT_EQ(plain_decimal(std::numeric_limits<double>::quiet_NaN()), "");
    EXPECT_EQ(plain_decimal(std::numeric_limits<double>::infinity()), "");
}

}  // namespace
}  // namespace hostlark::alerts
