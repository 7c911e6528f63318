#include "model/view.h"

#include <gtest/gtest.h>

namespace hostlark {
namespace {

HostState host(std::string name, bool up, std::string group = "",
               std::optional<std::string> alias = std::nullopt) {
    HostState h =
        new_host_state(HostConfig{std::move(name), 2, std::move(group), std::move(alias)});
    h.up = up;
    h.probed = true;
    return h;
}

// Rows as text: headers in brackets, hosts by label.
std::vector<std::string> render(const std::vector<HostState>& hs, bool grouped,
                                std::optional<std::string> filter, SortMode sort) {
    std::vector<std::string> out;
    for (const auto& row : build_view(hs, grouped, filter, sort)) {
        if (auto h = std::get_if<view_row::Header>(&row))
            out.push_back("[" + h->label + "]");
        else
            out.emplace_back(host_label(hs[std::get<view_row::HostRow>(row).index]));
    }
    return out;
}

using Rows = std::vector<std::string>;

TEST(BuildView, FlatOrderingBySortMode) {
    // b up, a down, c never probed (counts as not up).
    std::vector<HostState> hs{host("b", true), host("a", false), host("c", false)};
    struct Case {
        SortMode sort;
        Rows rows;
    };
    for (const auto& c : std::vector<Case>{
             {SortMode::DownFirst, {"[Down]", "a", "c", "[Up]", "b"}},
             {SortMode::UpFirst, {"[Up]", "b", "[Down]", "a", "c"}},
             {SortMode::Name, {"a", "b", "c"}},
             {SortMode::Off, {"b", "a", "c"}},
         }) {
        EXPECT_EQ(render(hs, false, std::nullopt, c.sort), c.rows)
            << "sort " << sort_mode_label(c.sort);
    }
}

// Names sort as people read them: either case alike, numbers by their value; names alike by
// that rule keep byte order, so the order never changes between frames.
TEST(BuildView, NamesSortInEitherCaseAndNumbersByValue) {
    std::vector<HostState> hs{host("b", true),        host("z", true, "", "alpha"),
                              host("a", true),        host("Z", true),
                              host("host10", true),   host("host2", true),
                              host("Host1", true),    host("host02", true),
                              host("web9.lan", true), host("web10.lan", true)};
    EXPECT_EQ(render(hs, false, std::nullopt, SortMode::Name),
              (Rows{"a", "alpha", "b", "Host1", "host02", "host2", "host10", "web9.lan",
                    "web10.lan", "Z"}));
}

// Worst first: the slowest reply, the lowest uptime; hosts without the figure after them.
TEST(BuildView, LatencyAndUptimeSortsPutTheWorstFirst) {
    auto with = [](std::string name, bool up, double latency, std::uint64_t checks,
                   std::uint64_t up_checks) {
        HostState h = host(std::move(name), up);
        h.latency_ms = latency;
        h.checks = checks;
        h.ups = up_checks;
        return h;
    };
    std::vector<HostState> hs{with("fast", true, 1.5, 10, 10), with("down", false, 0, 10, 2),
                              with("slow", true, 80, 10, 9), with("new", true, 20, 0, 0),
                              with("mid", true, 20, 10, 5)};
    hs.push_back(host("wait", false));
    hs.back().probed = false;
    EXPECT_EQ(render(hs, false, std::nullopt, SortMode::Latency),
              (Rows{"slow", "mid", "new", "fast", "down", "wait"}));
    EXPECT_EQ(render(hs, false, std::nullopt, SortMode::Uptime),
              (Rows{"down", "mid", "slow", "fast", "new", "wait"}));
}

// The search matches name, display name and group in either case, within the group filter.
TEST(BuildView, TextFilterMatchesNameAliasAndGroupInEitherCase) {
    std::vector<HostState> hs{host("db1.lan", true, "Storage"), host("web1", true, "front"),
                              host("10.0.0.7", true, "front", "Printer"), host("x", true)};
    auto shown = [&](std::optional<std::string> group, std::string text) {
        Rows out;
        for (const auto& row : build_view(hs, false, group, SortMode::Off, text))
            out.emplace_back(host_label(hs[std::get<view_row::HostRow>(row).index]));
        return out;
    };
    EXPECT_EQ(shown(std::nullopt, ""), (Rows{"db1.lan", "web1", "Printer", "x"}));
    EXPECT_EQ(shown(std::nullopt, "STOR"), (Rows{"db1.lan"}));
    EXPECT_EQ(shown(std::nullopt, "print"), (Rows{"Printer"}));
    EXPECT_EQ(shown(std::nullopt, "0.0.7"), (Rows{"Printer"})) << "the address behind a name";
    EXPECT_EQ(shown(std::nullopt, "1"), (Rows{"db1.lan", "web1", "Printer"}));
    EXPECT_EQ(shown(std::nullopt, "default"), (Rows{"x"})) << "the group a host is filed under";
    EXPECT_EQ(shown(std::string("front"), "1"), (Rows{"web1", "Printer"}));
    EXPECT_EQ(shown(std::string("front"), "db"), (Rows{}));

    App app;
    app.host_states = hs;
    app.text_filter = "FRONT";
    EXPECT_EQ(shown_count(app), 2u);
}

TEST(BuildView, SortIsStableForEqualLabels) {
    std::vector<HostState> hs{host("x", false, "g1"), host("x", false, "g2")};
    auto rows = build_view(hs, false, std::nullopt, SortMode::Name);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(std::get<view_row::HostRow>(rows[0]).index, 0u);
    EXPECT_EQ(std::get<view_row::HostRow>(rows[1]).index, 1u);
}

TEST(BuildView, GroupsWithDownHostsComeFirst) {
    std::vector<HostState> hs{host("a1", true, "alpha"), host("z1", false, "zeta"),
                              host("a2", true, "alpha")};
    EXPECT_EQ(render(hs, true, std::nullopt, SortMode::Off),
              (Rows{"[zeta]", "z1", "[alpha]", "a1", "a2"}));
    hs[1].up = true;
    EXPECT_EQ(render(hs, true, std::nullopt, SortMode::Off),
              (Rows{"[alpha]", "a1", "a2", "[zeta]", "z1"}));
}

TEST(BuildView, GroupedOffSortsDownFirstWithinGroups) {
    std::vector<HostState> hs{host("b", true, "g"), host("c", false, "g"), host("a", true, "g")};
    EXPECT_EQ(render(hs, true, std::nullopt, SortMode::Off), (Rows{"[g]", "c", "a", "b"}));
    EXPECT_EQ(render(hs, true, std::nullopt, SortMode::UpFirst), (Rows{"[g]", "a", "b", "c"}));
    EXPECT_EQ(render(hs, true, std::nullopt, SortMode::Name), (Rows{"[g]", "a", "b", "c"}));
}

TEST(BuildView, EmptyGroupIsDefaultForGroupingAndFilter) {
    std::vector<HostState> hs{host("a", true, ""), host("b", true, "lab")};
    EXPECT_EQ(render(hs, true, std::nullopt, SortMode::Off),
              (Rows{"[default]", "a", "[lab]", "b"}));
    EXPECT_EQ(render(hs, false, std::string("default"), SortMode::Off), (Rows{"a"}));
    EXPECT_EQ(render(hs, true, std::string("nothing"), SortMode::Off), (Rows{}));
    EXPECT_EQ(group_list(hs), (std::vector<std::string>{"default", "lab"}));
}

TEST(BuildView, FilterAppliesBeforeSections) {
    std::vector<HostState> hs{host("a", true, "x"), host("b", false, "y"), host("c", true, "x")};
    EXPECT_EQ(render(hs, false, std::string("x"), SortMode::DownFirst), (Rows{"[Up]", "a", "c"}));
}

TEST(GroupList, SortedDistinctEffectiveGroups) {
    std::vector<HostState> hs{host("a", true, "b"), host("b", true, "B"), host("c", true, "b"),
                              host("d", true, "")};
    EXPECT_EQ(group_list(hs), (std::vector<std::string>{"B", "b", "default"}));
    EXPECT_TRUE(group_list({}).empty());
}

struct SelectionFixture : ::testing::Test {
    App app;
    void SetUp() override {
        // Down first gives: [Down] a c [Up] b
        app.host_states = {host("b", true), host("a", false), host("c", false)};
        app.sort_mode = SortMode::DownFirst;
    }
};

TEST_F(SelectionFixture, MovesAlongTheViewPassingHeaders) {
    app.selected = 1;  // a, row 1
    select_next(app);
    EXPECT_EQ(app.selected, 2u);
    select_next(app);  // over the [Up] header
    EXPECT_EQ(app.selected, 0u);
    EXPECT_EQ(selected_row(build_view(app), app.selected), 4u);
    select_next(app);  // last host row: nothing
    EXPECT_EQ(app.selected, 0u);
    select_previous(app);
    EXPECT_EQ(app.selected, 2u);
    select_previous(app);
    select_previous(app);  // first host row: no wrap, header is not selectable
    EXPECT_EQ(app.selected, 1u);
}

TEST_F(SelectionFixture, MovesByPagesAndToTheEnds) {
    // [Down] a c [Up] b, and more hosts up: [Down] a c [Up] b d e f
    for (const char* name : {"d", "e", "f"})
        app.host_states.push_back(host(name, true));
    app.selected = 1;           // a
    move_selection_by(app, 3);  // row 1 + 3 = row 4: b
    EXPECT_EQ(app.selected, 0u);
    move_selection_by(app, -2);  // row 2: c
    EXPECT_EQ(app.selected, 2u);
    move_selection_by(app, -1);  // row 1: a
    move_selection_by(app, -1);  // row 0 is a header: no host before it, a stays
    EXPECT_EQ(app.selected, 1u);
    move_selection_by(app, 1000);
    EXPECT_EQ(app.selected, 5u) << "the last host, f";
    move_selection_by(app, -1000);
    EXPECT_EQ(app.selected, 1u) << "the first host, a";
    move_selection_by(app, 2);  // row 3 is the [Up] header: on to b
    EXPECT_EQ(app.selected, 0u);
}

// A filter once hid the selected host while d still deleted it: the selection follows the
// view, and what the view does not show cannot be acted on.
TEST_F(SelectionFixture, ASelectionTheViewHidesMovesToAShownHost) {
    app.host_states[0].group = "other";
    app.group_filter = "default";
    app.selected = 0;  // b is filtered out
    EXPECT_EQ(visible_selection(app), std::nullopt);
    keep_selection_visible(app);
    EXPECT_EQ(app.selected, 1u) << "the first host shown: a, down first";
    EXPECT_EQ(visible_selection(app), 1u);

    app.group_filter = "nothing";  // a view without hosts
    keep_selection_visible(app);
    EXPECT_EQ(visible_selection(app), std::nullopt);
    select_next(app);
    select_previous(app);
    EXPECT_EQ(app.selected, 1u);

    App empty;
    keep_selection_visible(empty);
    select_next(empty);
    EXPECT_EQ(empty.selected, 0u);
    EXPECT_EQ(visible_selection(empty), std::nullopt);
}

}  // namespace
}  // namespace hostlark
