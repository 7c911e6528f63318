/*
 * Runs the edits of the host list, and the saving of the view at quit, against a temporary
 * directory and checks that everything they touch still agrees. The configuration's hosts, the
 * host states and the schedule entries are parallel lists in the same order, and an edit has to
 * change all three before the saved file is compared with them. The fixture's hosts() sets up the
 * three lists without writing anything, so a test can tell whether an edit saved. Two fields of
 * App carry the result of one save to the next: save_failure and keep_config_before_save. The last
 * test builds an App from a stored view and reads the view back.
 */
#include "app/editing.h"

#include <ctime>

#include <gtest/gtest.h>

#include "storage/config.h"
#include "support/test_support.h"

namespace hostlark {
namespace {

using testing::TempDir;

struct EditingTest : ::testing::Test {
    TempDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in order of
    // declaration.
    DataPaths paths = data_paths_in(dir.path());
    // Starts without hosts; hosts() fills it.
    ProbeSchedule schedule = make_schedule({}, MonotonicClock::now());
    App app;

    // Puts one list into the configuration, the states and the schedule, index by index. The
    // states are new, so a test that needs counters sets them afterwards.
    void hosts(std::vector<HostConfig> list) {
        app.config.hosts = list;
        app.host_states.clear();
        for (const auto& h : list)
            app.host_states.push_back(new_host_state(h));
        replace_schedule(*schedule, app.config.hosts);
    }
    std::vector<std::string> schedule_names() {
        std::vector<std::string> names;
        for (const auto& e : schedule->entries)
            names.push_back(e.host.name);
        return names;
    }
    // Reads the file back through the real loader, so comparing with it covers both writing and
    // reading.
    Config saved() { return load_config(paths.config_path); }
    // Takes the fields as a user would type them; trimming, defaults and checks are left to the
    // functions being tested.
    static HostForm form(std::string name, std::string interval, std::string group = "",
                         std::string alias = "") {
        return HostForm{
            std::move(name), std::move(interval), std::move(group), std::move(alias), 0, {}};
    }
};

TEST_F(EditingTest, AddTrimsDefaultsSavesAndReschedules) {
    hosts({{"router", 2, "lan", std::nullopt}});
    // Blanks around the name go, an empty interval becomes 2, a blank group becomes "default" and
    // a blank alias becomes no alias.
    add_host(app, form("  10.0.0.1 ", "", "  ", " "), *schedule, paths);
    ASSERT_EQ(app.config.hosts.size(), 2u);
    EXPECT_EQ(app.config.hosts[1], (HostConfig{"10.0.0.1", 2, "default", std::nullopt}));
    EXPECT_EQ(app.host_states[1].name, "10.0.0.1");
    EXPECT_EQ(app.host_states[1].group, "default");
    EXPECT_EQ(saved().hosts, app.config.hosts);
    EXPECT_EQ(schedule_names(), (std::vector<std::string>{"router", "10.0.0.1"}));
    // A save writes hosts.csv as well as the configuration.
    EXPECT_TRUE(std::filesystem::exists(paths.hosts_csv_path));
}

#ifdef _WIN32
// The failure is worded differently on Windows and elsewhere, so the expected text is picked at
// compile time.
constexpr const char* FOLDER_IN_THE_WAY = "moxlet.json: is a folder";
#else
constexpr const char* FOLDER_IN_THE_WAY = "moxlet.json: Is a directory";
#endif

// A host added on a full or read-only disk once existed only in memory, with no word said.
TEST_F(EditingTest, AFailedSaveIsKeptInViewUntilASaveSucceeds) {
    hosts({{"router", 2, "lan", std::nullopt}});
    // A folder under the configuration file's name makes the save fail even for a privileged user,
    // whom file permissions would not stop.
    std::filesystem::create_directory(dir / "moxlet.json");
    add_host(app, form("10.0.0.1", "1"), *schedule, paths);
    ASSERT_EQ(app.config.hosts.size(), 2u) << "the change stays in memory";
    EXPECT_EQ(schedule_names(), (std::vector<std::string>{"router", "10.0.0.1"}));
    EXPECT_EQ(app.save_failure, FOLDER_IN_THE_WAY);

    app.selected = 0;
    delete_selected(app, *schedule, paths);
    EXPECT_EQ(app.save_failure, FOLDER_IN_THE_WAY);

    std::filesystem::remove(dir / "moxlet.json");
    // The first save that works clears the failure and writes the list as it is in memory, with
    // the changes made while saving failed.
    edit_host(app, "10.0.0.1", form("10.0.0.2", "3"), *schedule, paths);
    EXPECT_EQ(app.save_failure, std::nullopt);
    EXPECT_EQ(saved().hosts, app.config.hosts);
}

// A file that failed to load was once replaced by the first save, and the user's list was gone.
TEST_F(EditingTest, TheFirstSaveKeepsAnUnreadableConfigurationAside) {
    hosts({{"router", 2, "lan", std::nullopt}});
    // The comma before the closing bracket is not valid JSON, so this file cannot be loaded.
    testing::write_file(paths.config_path, "{\"hosts\": [\"mine\",]}");
    // Set by hand here. The next save puts the old file aside, leaves a notice with its new name
    // and clears the flag, so later saves make no further copy.
    app.keep_config_before_save = true;
    add_host(app, form("10.0.0.1", "1"), *schedule, paths);

    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        // Found by its prefix, because the rest of the name depends on the time of the save.
        if (entry.path().filename().string().starts_with("moxlet.json.broken-"))
            kept.push_back(entry.path());
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(testing::read_file(kept[0]), "{\"hosts\": [\"mine\",]}");
    EXPECT_EQ(saved().hosts, app.config.hosts);
    EXPECT_FALSE(app.keep_config_before_save);
    EXPECT_EQ(app.config_notice,
              "moxlet.json could not be read and is kept as " + kept[0].filename().string());

    add_host(app, form("10.0.0.2", "1"), *schedule, paths);
    EXPECT_EQ(saved().hosts.size(), 3u);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 3u) << "kept once: moxlet.json, hosts.csv and the kept copy";
}

// When the file cannot be moved aside, nothing is saved over it; once it is gone (the user
// moved or mended it), there is nothing left to keep.
TEST_F(EditingTest, AnUnreadableConfigurationThatCannotBeKeptIsNotSavedOver) {
    hosts({{"router", 2, "lan", std::nullopt}});
    testing::write_file(paths.config_path, "{broken");
    app.keep_config_before_save = true;
    // Every name a kept copy could take is in use.
    const auto now = std::time(nullptr);
    // add_host is given no time, so the names of this second and the next five are all taken. The
    // test relies on the save coming within them.
    for (std::time_t t = now; t <= now + 5; ++t) {
        // Asking the real function gives the first name it would use for that second, so the test
        // need not repeat how the name is built.
        const auto kept = keep_broken_config(paths.config_path, t);
        ASSERT_TRUE(kept.has_value());
        // Moved out of the way so that the loop can fill every name; rename replaces the file the
        // turn before left there.
        std::filesystem::rename(*kept, dir / "elsewhere");
        // One second has 99 names: the plain one, then the same with -2 to -99. With all of them
        // in use, keeping the file fails.
        for (int n = 1; n < 100; ++n) {
            std::string name = kept->filename().string();
            if (n > 1) name += "-" + std::to_string(n);
            testing::write_file(dir / name, "taken");
        }
        // Put back for the next turn and, after the last one, for the save that must leave it
        // alone.
        testing::write_file(paths.config_path, "{broken");
    }
    add_host(app, form("10.0.0.1", "1"), *schedule, paths);
    ASSERT_TRUE(app.save_failure);
    EXPECT_EQ(*app.save_failure,
              "moxlet.json: the unreadable file could not be kept aside: too many kept copies");
    EXPECT_EQ(testing::read_file(paths.config_path), "{broken");
    // Still set, so a later save tries again to keep the file instead of writing over it.
    EXPECT_TRUE(app.keep_config_before_save);

    std::filesystem::remove(paths.config_path);
    add_host(app, form("10.0.0.2", "1"), *schedule, paths);
    EXPECT_FALSE(app.save_failure);
    EXPECT_EQ(saved().hosts, app.config.hosts);
}

// Every field is checked on Enter, and the form names the field at fault and why.
TEST_F(EditingTest, AFormIsRefusedWithTheFieldAndTheReason) {
    hosts({{"8.8.8.8", 2, "dns", std::nullopt}, {"router", 2, "lan", std::nullopt}});
    const std::string interval_rule = "interval must be a whole number of minutes from 0 to 10080";
    const std::string editing_router = "router";
    // The pointer is null for an add and otherwise names the host being edited, which may keep its
    // own name but not take another's. The problem holds the number of the field, 0 for the name
    // and 1 for the interval, with the reason, or is empty when the form is accepted.
    struct Case {
        HostForm form;
        const std::string* editing;
        std::optional<FormProblem> problem;
    };
    // The length is measured after trimming, so 253 bytes with a blank on each side pass. The
    // upper limit of 10080 minutes is seven days. An interval of 0 passes here and is then stored
    // as 2 by an add and as 1 by an edit.
    const std::vector<Case> cases{
        {form(std::string(253, 'n'), "1"), nullptr, std::nullopt},
        {form(" " + std::string(253, 'n') + " ", "1"), nullptr, std::nullopt},
        {form(std::string(254, 'n'), "1"), nullptr,
         FormProblem{0, "name is longer than 253 bytes"}},
        {form("", ""), nullptr, FormProblem{0, "name is empty"}},
        {form("   ", "5"), nullptr, FormProblem{0, "name is empty"}},
        {form("", "5"), &editing_router, std::nullopt},  // an edit's empty name keeps it
        {form(" 8.8.8.8 ", ""), nullptr, FormProblem{0, "a host named 8.8.8.8 exists"}},
        {form("8.8.8.8", ""), &editing_router, FormProblem{0, "a host named 8.8.8.8 exists"}},
        {form("router", "3"), &editing_router, std::nullopt},
        {form("new", "-5"), nullptr, FormProblem{1, interval_rule}},
        {form("new", "abc"), nullptr, FormProblem{1, interval_rule}},
        {form("new", "1.5"), nullptr, FormProblem{1, interval_rule}},
        {form("new", "99999999999999999999"), nullptr, FormProblem{1, interval_rule}},
        {form("new", "10081"), nullptr, FormProblem{1, interval_rule}},
        {form("new", " 10080 "), nullptr, std::nullopt},
        {form("new", "0"), nullptr, std::nullopt},
        {form("new", ""), nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("name \"" + c.form.name + "\", interval \"" + c.form.interval + "\"");
        EXPECT_EQ(form_problem(c.form, app.config, c.editing), c.problem);
    }
}

// add_host ends up with a usable interval even for text form_problem refuses: a negative,
// fractional, non-numeric or overflowing value becomes 2, as 0 does. A leading plus and blanks
// around the number are accepted.
TEST_F(EditingTest, AddIntervalRules) {
    struct Case {
        std::string text;
        std::uint64_t interval;
    };
    int n = 0;
    for (const auto& c : std::vector<Case>{{"0", 2},
                                           {"+7", 7},
                                           {"-3", 2},
                                           {"1.5", 2},
                                           {" 5 ", 5},
                                           {"x", 2},
                                           {"99999999999999999999", 2}}) {
        // Each case needs a name of its own: a duplicate would be refused, and back() would still
        // be the host before it.
        std::string name = "h" + std::to_string(n++);
        add_host(app, form(name, c.text), *schedule, paths);
        ASSERT_EQ(app.config.hosts.back().name, name);
        EXPECT_EQ(app.config.hosts.back().interval_m, c.interval) << c.text;
    }
}

TEST_F(EditingTest, AddRefusesBlankAndDuplicateNamesButComparesCase) {
    hosts({{"router", 2, "lan", std::nullopt}});
    add_host(app, form("   ", "3"), *schedule, paths);
    add_host(app, form("router", "3"), *schedule, paths);
    EXPECT_EQ(app.config.hosts.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(paths.config_path));  // nothing saved
    // A name that differs only in case is another name. The new host goes to the end and the
    // selection stays where it was.
    add_host(app, form("Router", "3", "", "Upper"), *schedule, paths);
    ASSERT_EQ(app.config.hosts.size(), 2u);
    EXPECT_EQ(app.host_states[1].alias, "Upper");
    EXPECT_EQ(app.selected, 0u);
}

TEST_F(EditingTest, EditKeepsCountersAndAppliesRules) {
    hosts({{"a", 2, "g", std::nullopt}, {"b", 3, "g", std::nullopt}});
    // Values a new state would not have, so the checks below notice if the edit rebuilt the state
    // instead of updating it.
    app.host_states[0].checks = 5;
    app.host_states[0].ups = 4;
    app.host_states[0].up = true;
    app.host_states[0].history = {1, 2, 3, 0, 4};

    // The name, interval, group and alias follow the form, while counts and history stay with the
    // host through the rename. An interval of 0 becomes 1 here, where an add makes it 2.
    edit_host(app, "a", form("a2", "0", " ", "Alias"), *schedule, paths);
    EXPECT_EQ(app.config.hosts[0], (HostConfig{"a2", 1, "default", std::string("Alias")}));
    const HostState& s = app.host_states[0];
    EXPECT_EQ(s.name, "a2");
    EXPECT_EQ(s.interval_m, 1u);
    EXPECT_EQ(s.alias, "Alias");
    EXPECT_EQ(s.checks, 5u);
    EXPECT_EQ(s.ups, 4u);
    EXPECT_TRUE(s.up);
    EXPECT_EQ(s.history.size(), 5u);
    EXPECT_EQ(saved().hosts, app.config.hosts);
    EXPECT_EQ(schedule_names(), (std::vector<std::string>{"a2", "b"}));
}

// Each change of the host list moves only the hosts it touches: a new or changed host is due
// at once under a new generation, and every other keeps its due time and generation.
TEST_F(EditingTest, EachChangeReschedulesOnlyTheHostsItTouches) {
    hosts({{"a", 2, "g", std::nullopt}, {"b", 3, "g", std::nullopt}, {"c", 4, "g", std::nullopt}});
    // A hundred years after the clock's epoch, later than any real due time, so an entry due
    // before it must have been rescheduled. A 64-bit count of nanoseconds reaches about 292 years,
    // so this does not overflow.
    const MonotonicClock::time_point far{std::chrono::hours(24 * 365 * 100)};
    for (std::size_t i = 0; i < schedule->entries.size(); ++i)
        schedule->entries[i].next_due = far + std::chrono::seconds(i);
    struct Due {
        std::string name;
        bool moved;  // due now under a new generation
    };
    // Checks the order of the entries, that each holds the same host as the configuration at its
    // index, and which of them moved. It also changes the schedule: moved entries are pushed out
    // past far again, so the next step starts with none of them due.
    auto expect = [&](const char* step, const std::vector<Due>& expected) {
        SCOPED_TRACE(step);
        ASSERT_EQ(schedule->entries.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const ScheduleEntry& e = schedule->entries[i];
            EXPECT_EQ(e.host.name, expected[i].name);
            EXPECT_EQ(e.host, app.config.hosts[i]);
            // Covers both directions: a touched host must be due before far, and an untouched one
            // must not be.
            EXPECT_EQ(e.next_due < far, expected[i].moved) << e.host.name;
            if (!expected[i].moved) continue;
            // One host moves in each step, so it must carry the newest generation given out.
            EXPECT_EQ(e.generation, schedule->last_generation) << e.host.name;
            // From now on it stays where it is, as the others do.
            schedule->entries[i].next_due = far + std::chrono::seconds(10 + i);
        }
    };
    const auto generations = [&] {
        std::vector<std::uint64_t> out;
        for (const auto& e : schedule->entries)
            out.push_back(e.generation);
        return out;
    };

    edit_host(app, "b", form("b", "5", "g"), *schedule, paths);
    expect("interval edited", {{"a", false}, {"b", true}, {"c", false}});
    add_host(app, form("d", "1"), *schedule, paths);
    expect("added", {{"a", false}, {"b", false}, {"c", false}, {"d", true}});
    app.selected = 0;
    delete_selected(app, *schedule, paths);
    expect("first deleted", {{"b", false}, {"c", false}, {"d", false}});
    // The helper looks at the generation of moved hosts only, so those of the untouched ones are
    // compared separately.
    const auto before = generations();
    edit_host(app, "c", form("c", "4", "g"), *schedule, paths);
    expect("saved unchanged", {{"b", false}, {"c", false}, {"d", false}});
    EXPECT_EQ(generations(), before);
    // An alias alone counts as a change, since the entry holds the whole host record and must
    // match the configuration.
    edit_host(app, "c", form("c", "4", "g", "Alias"), *schedule, paths);
    expect("alias given", {{"b", false}, {"c", true}, {"d", false}});
}

TEST_F(EditingTest, EditWithBlankNameKeepsTheName) {
    hosts({{"a", 2, "g", std::string("x")}});
    // A blank name means no change in an edit, while an add refuses it. An empty alias is
    // different: it removes the one the host had.
    edit_host(app, "a", form("  ", "+7", "lab", ""), *schedule, paths);
    EXPECT_EQ(app.config.hosts[0], (HostConfig{"a", 7, "lab", std::nullopt}));
    EXPECT_FALSE(app.host_states[0].alias);
}

TEST_F(EditingTest, EditRenamingOntoAnotherHostChangesNothing) {
    hosts({{"a", 2, "g", std::nullopt}, {"b", 3, "g", std::nullopt}});
    Config before = app.config;
    // The edit is refused as a whole, so neither the interval 9 nor the group "new" is taken over
    // and no file is written.
    edit_host(app, "a", form("b", "9", "new"), *schedule, paths);
    EXPECT_EQ(app.config, before);
    EXPECT_EQ(app.host_states[0].interval_m, 2u);
    EXPECT_FALSE(std::filesystem::exists(paths.config_path));
    // A name that is not in the list changes nothing either.
    edit_host(app, "missing", form("c", "9"), *schedule, paths);
    EXPECT_EQ(app.config, before);
}

TEST_F(EditingTest, EditFindsTheFirstHostOfThatName) {
    // add_host refuses a second host of the same name, so the pair is set up directly. Keeping the
    // name is not treated as a clash with the other dup.
    hosts({{"dup", 2, "g", std::nullopt}, {"dup", 3, "g", std::nullopt}});
    edit_host(app, "dup", form("dup", "5"), *schedule, paths);
    EXPECT_EQ(app.config.hosts[0].interval_m, 5u);
    EXPECT_EQ(app.config.hosts[1].interval_m, 3u);
}

TEST_F(EditingTest, DeleteMovesSelectionBackAndKeepsTheLastHost) {
    hosts({{"a", 2, "g", std::nullopt}, {"b", 2, "g", std::nullopt}, {"c", 2, "g", std::nullopt}});
    // Marks b, to show that its own state moves down to index 0 and not just its name.
    app.host_states[1].checks = 9;
    app.selected = 0;
    delete_selected(app, *schedule, paths);
    EXPECT_EQ(app.host_states[0].name, "b");
    EXPECT_EQ(app.host_states[0].checks, 9u);
    EXPECT_EQ(saved().hosts.size(), 2u);

    // The list is now b and c. Deleting c leaves index 1 past the end, so the selection has to
    // step back to 0.
    app.selected = 1;  // the last one
    delete_selected(app, *schedule, paths);
    EXPECT_EQ(app.selected, 0u);
    ASSERT_EQ(app.host_states.size(), 1u);
    EXPECT_EQ(schedule_names(), (std::vector<std::string>{"b"}));

    delete_selected(app, *schedule, paths);  // a single host stays
    EXPECT_EQ(app.host_states.size(), 1u);
    EXPECT_EQ(app.config.hosts.size(), 1u);
}

TEST_F(EditingTest, DeleteWithSelectionPastTheEndDoesNothing) {
    hosts({{"a", 2, "g", std::nullopt}, {"b", 2, "g", std::nullopt}});
    // Index 5 in a list of two must be caught before it is used to erase anything.
    app.selected = 5;
    delete_selected(app, *schedule, paths);
    EXPECT_EQ(app.host_states.size(), 2u);
}

// The view is kept at quit only when it changed, and a configuration file that could not be
// read at start is left for the user even then.
TEST_F(EditingTest, TheViewIsSavedAtQuitWhenItChanged) {
    hosts({{"router", 2, "lan", std::nullopt}});
    app.themes.resize(2);
    app.themes[1].name = "nord";
    save_view(app, paths);
    EXPECT_FALSE(std::filesystem::exists(paths.config_path)) << "nothing changed: nothing written";

    app.theme_index = 1;
    app.sort_mode = SortMode::Name;
    app.group_filter = "lan";
    save_view(app, paths);
    // The theme is kept by name, so index 1 is written as "nord" and does not depend on the order
    // of the themes.
    const ViewSettings kept{"nord", SortMode::Name, false, "lan", false, HistoryRange::Last24h};
    EXPECT_EQ(saved().view, kept);
    EXPECT_EQ(saved().hosts, app.config.hosts);

    // A host saved later carries the view as it is then.
    app.show_down_box = true;
    add_host(app, form("10.0.0.1", ""), *schedule, paths);
    EXPECT_TRUE(saved().view.down_box);

    // The view differs from the saved one again, so only this flag holds back the write. The file
    // read below is the one the add above saved.
    app.keep_config_before_save = true;
    app.grouped = true;
    save_view(app, paths);
    EXPECT_FALSE(saved().view.grouped) << "the unreadable file stays as it was";
}

// A start shows the view the file kept, except for a theme or a group that is not there.
TEST(MakeApp, ShowsTheKeptView) {
    Config config;
    config.hosts = {{"a", 1, "lan", std::nullopt}, {"b", 1, "", std::nullopt}};
    config.view = ViewSettings{"nord", SortMode::Uptime, true, "lan", true, HistoryRange::Last8h};
    // "nord" stands last and the middle theme has no name, so index 2 can only come from finding
    // the stored name.
    std::vector<Theme> themes(3);
    themes[0].name = "btop";
    themes[2].name = "nord";
    std::vector<HostState> states;
    for (const auto& h : config.hosts)
        states.push_back(new_host_state(h));
    App app = make_app(config, states, themes);
    EXPECT_EQ(app.theme_index, 2u);
    EXPECT_EQ(app.sort_mode, SortMode::Uptime);
    EXPECT_TRUE(app.grouped);
    EXPECT_EQ(app.group_filter, "lan");
    EXPECT_TRUE(app.show_down_box);
    EXPECT_EQ(app.history_range, HistoryRange::Last8h);
    // Reading the view back gives what the configuration held, so a start followed by a quit has
    // nothing to save.
    EXPECT_EQ(current_view(app), config.view);

    // An unknown theme falls back to the first one and an unknown group to no filter.
    config.view.theme = "gone";
    config.view.group_filter = "gone";
    App other = make_app(config, states, themes);
    EXPECT_EQ(other.theme_index, 0u);
    EXPECT_EQ(other.group_filter, std::nullopt);
    // No host names this group, but b with its empty one counts as a member, so the filter is
    // kept.
    config.view.group_filter = "default";
    EXPECT_EQ(make_app(config, states, themes).group_filter, "default") << "b has no group";
    // Without hosts or a stored view the result is still the default view.
    EXPECT_EQ(current_view(make_app(Config{}, {}, themes)), ViewSettings{});
}

}  // namespace
}  // namespace hostlark
