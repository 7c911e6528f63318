/*
 * Feeds scripted key events through handle_key and checks what they leave behind in the App: the
 * open mode, the hosts, the status message and the files written. Each test starts from a fresh
 * fixture holding three hosts, a, b and c, and a temporary directory for the config. The helpers
 * press and type send keys one at a time, and mode<M>() reads the dialog now open, so the state
 * left by one key is the starting point of the next. KeyContext stands between the keys and the
 * outside world, and tests replace its callbacks to count calls, fix the clock or take a directory
 * away.
 */
#include "app/keys.h"

#include <gtest/gtest.h>

#include "model/view.h"
#include "storage/config.h"
#include "support/test_support.h"

namespace hostlark {
namespace {

using term::char_key;
using term::key;
using term::KeyCode;
using term::KeyEvent;
using testing::read_file;
using testing::TempDir;

// Modes compared by kind, whatever their payloads hold.
bool same_kind(const Mode& a, const Mode& b) {
    // index() is the position of the alternative held, so an AddHost with a filled form still
    // matches an empty mode::AddHost{}.
    return a.index() == b.index();
}

// The three flags are shift, control and alt in that order, so this sets control alone. The text
// stays as given: ctrl("c") and ctrl("C") are different events, and QuitKeys relies on that.
KeyEvent ctrl(std::string c) {
    return char_key(std::move(c), term::Modifiers{false, true, false});
}

// Member order matters here. ctx is initialised from dir, schedule and channel, and members are
// built in the order they are declared, so those three must stay above it.
struct KeysTest : ::testing::Test {
    TempDir dir;
    ProbeSchedule schedule = make_schedule({}, MonotonicClock::now());
    std::pair<UiSender, UiReceiver> channel = platform::Channel<UiMessage>::make();
    // Empty means the program does not run in portable mode. UpdateKeyRules fills it halfway
    // through, and the callback in ctx reads it afresh at each call.
    std::optional<std::filesystem::path> portable;
    // Holds the version passed to each update start. The callback in ctx records it here instead
    // of running an update, so a test can count starts without a download.
    std::vector<std::string> updates_started;
    // The lambdas capture this rather than copies, so a change a test makes to portable is seen by
    // the next key, and started updates land in the fixture's own list.
    KeyContext ctx{*schedule,
                   data_paths_in(dir.path()),
                   channel.first,
                   [this] { return portable; },
                   [this] { return std::optional(dir.path() / "home"); },
                   [this](UiSender, std::string v) { updates_started.push_back(v); }};
    App app;
    // Stays true once any key sent through press has asked to quit, so one check at the end of a
    // test covers all the keys before it.
    bool quit = false;

    // Leaves a up in group lan, b down with no group, and c up in group wan, each with an interval
    // of 2. config.hosts and host_states run in parallel: index i must mean the same host in both,
    // so tests that add or clear hosts change the two together.
    void SetUp() override {
        // Four themes give the theme key a known point to wrap at: index 3 goes back to 0.
        app.themes.resize(4);
        for (auto [name, group, up] : std::vector<std::tuple<std::string, std::string, bool>>{
                 {"a", "lan", true}, {"b", "", false}, {"c", "wan", true}}) {
            app.config.hosts.push_back(HostConfig{name, 2, group, std::nullopt});
            // The state is made from the entry just pushed, so the config push has to come first.
            app.host_states.push_back(new_host_state(app.config.hosts.back()));
            app.host_states.back().up = up;
            app.host_states.back().probed = true;
        }
    }
    // handle_key stands on the left of || on purpose. The other way round, a quit already seen
    // would short-circuit the call and the remaining keys would not reach the App.
    void press(const std::vector<KeyEvent>& keys) {
        for (const auto& k : keys)
            quit = handle_key(app, k, ctx) || quit;
    }
    // Sends one event per byte, which suits ASCII only. A character of several bytes has to go
    // through press as a single char_key, as "\xC3\xA9" does in the add form test.
    void type(std::string_view text) {
        for (char c : text)
            press({char_key(std::string(1, c))});
    }
    // Gives the open dialog as type M. The reference points into app.mode, so it must not be used
    // after a key that closes or replaces the dialog.
    template <class M>
    M& mode() {
        // On the wrong mode this records the failure with its location, and std::get then throws
        // and ends the test, so no later line works on a dialog that is not there.
        EXPECT_TRUE(std::holds_alternative<M>(app.mode));
        return std::get<M>(app.mode);
    }
    StatusMessage status() const { return app.status.value_or(StatusMessage{"<none>", "", false}); }
};

// j turns the latency column through its three figures and back; Ctrl+J and Alt+J do not.
TEST_F(KeysTest, JTurnsTheLatencyColumnThroughItsFigures) {
    // The Ctrl and Alt presses sit in the middle of the cycle, where the figure shown is
    // JitterDeviation. Were either taken as a plain j, the column would already have moved on to
    // Last at that step.
    const std::vector<std::pair<KeyEvent, LatencyFigures>> steps{
        {char_key("j"), LatencyFigures::MedianP95},
        {char_key("J"), LatencyFigures::JitterDeviation},
        {ctrl("j"), LatencyFigures::JitterDeviation},
        {char_key("j", term::Modifiers{false, false, true}), LatencyFigures::JitterDeviation},
        {char_key("j"), LatencyFigures::Last},
        {char_key("j"), LatencyFigures::MedianP95},
    };
    EXPECT_EQ(app.latency_figures, LatencyFigures::Last);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        press({steps[i].first});
        EXPECT_EQ(app.latency_figures, steps[i].second) << "after key " << i;
    }
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode));
    EXPECT_FALSE(quit);
}

TEST_F(KeysTest, NormalKeysToggleAndOpenModes) {
    // t and T both step forward, so the theme goes 0, 1, 2.
    press({char_key("g"), char_key("x"), char_key("t"), char_key("T")});
    EXPECT_TRUE(app.grouped);
    EXPECT_TRUE(app.show_down_box);
    EXPECT_EQ(app.theme_index, 2u);
    // Two more steps go from 2 to 3 and then wrap to 0, as there are four themes.
    press({char_key("t"), char_key("t")});
    EXPECT_EQ(app.theme_index, 0u);
    // Unlike T, a capital G does not act as its small letter: the grouping switched on by g above
    // must still be on. An F key without a number opens nothing.
    press({char_key("G"), ctrl("x"), key(KeyCode::F, {})});
    EXPECT_TRUE(app.grouped);
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode));

    struct Case {
        KeyEvent key;
        Mode opens;  // only its kind counts
    };
    // Most letters open the same dialog in either case, but e and E differ: e edits the host and E
    // exports.
    for (const auto& c : std::vector<Case>{{char_key("a"), mode::AddHost{}},
                                           {char_key("A"), mode::AddHost{}},
                                           {char_key("e"), mode::EditHost{}},
                                           {char_key("s"), mode::SortPicker{}},
                                           {char_key("S"), mode::SortPicker{}},
                                           {char_key("f"), mode::GroupFilter{}},
                                           {char_key("i"), mode::ImportCsv{}},
                                           {char_key("I"), mode::ImportCsv{}},
                                           {char_key("E"), mode::ExportCsv{}},
                                           {char_key("h"), mode::History{}},
                                           {char_key("H"), mode::History{}},
                                           {char_key("d"), mode::ConfirmDelete{}},
                                           {char_key("D"), mode::ConfirmDelete{}},
                                           {char_key("o"), mode::Outages{}},
                                           {char_key("O"), mode::Outages{}}}) {
        // Back to the main screen before each key, since an open dialog would take the next letter
        // as its own input.
        app.mode = mode::Normal{};
        press({c.key});
        EXPECT_TRUE(same_kind(app.mode, c.opens)) << c.key.text;
    }
    EXPECT_FALSE(quit);
}

// m mutes the selected host and saves it, a second m unmutes; n hands a test alert to the
// alerting, or says it is not running; l opens the events list and closes it again.
TEST_F(KeysTest, AlertKeysMuteTestAndListEvents) {
    app.selected = 1;
    press({char_key("m")});
    EXPECT_TRUE(app.config.hosts[1].mute);
    EXPECT_FALSE(app.config.hosts[0].mute);
    // Looks in the saved file and not just in memory, which proves that the key wrote the config.
    EXPECT_NE(read_file(ctx.paths.config_path).find("\"mute\": true"), std::string::npos);
    press({char_key("M")});
    EXPECT_FALSE(app.config.hosts[1].mute);
    // Unmuting drops the entry from the file altogether; it is not written as false.
    EXPECT_EQ(read_file(ctx.paths.config_path).find("mute"), std::string::npos);

    press({char_key("n")});
    EXPECT_EQ(status().text, "alerts are not running");
    app.status.reset();
    int tests_sent = 0;
    // Until this callback is set, n reports that alerts are not running. From here on each n must
    // call it once.
    ctx.test_alert = [&] { ++tests_sent; };
    press({char_key("n")});
    EXPECT_EQ(tests_sent, 1);
    // The callback ran, yet the message is a failure, because no alert channel is switched on. The
    // bell set below is enough to turn the next message into a success.
    EXPECT_TRUE(status().failure) << "no channel is on";
    EXPECT_NE(status().text.find("no alert channel is on"), std::string::npos);
    app.config.alerts.bell = true;
    press({char_key("n")});
    EXPECT_EQ(tests_sent, 2);
    EXPECT_EQ(status(),
              (StatusMessage{"Alerts", "test alert sent; l lists what each channel did", false}));
    app.status.reset();

    press({char_key("l")});
    // Called just for the check inside mode(): the result is dropped, and a wrong mode fails the
    // test here.
    mode<mode::Events>();
    press({term::key(term::KeyCode::Down)});
    EXPECT_EQ(mode<mode::Events>().scroll, 1u);
    press({char_key("l")});
    mode<mode::Normal>();
    press({char_key("l"), term::key(term::KeyCode::Esc)});
    mode<mode::Normal>();
}

TEST_F(KeysTest, QuitKeys) {
    for (const auto& k : {char_key("q"), char_key("Q"), ctrl("c")}) {
        // Each quit key gets its own copy of the App and goes straight to handle_key, so that one
        // key's result cannot hide another's behind the sticky quit flag.
        App copy = app;
        EXPECT_TRUE(handle_key(copy, k, ctx)) << k.text;
    }
    EXPECT_FALSE(handle_key(app, char_key("c"), ctx));
    EXPECT_FALSE(handle_key(app, ctrl("C"), ctx));
}

// Ctrl+C cancels whatever dialog is open, as Esc does, and changes nothing else; it quits only
// from the main screen.
TEST_F(KeysTest, CtrlCCancelsEveryDialog) {
    // The payloads differ from the App's own state, for example a renamed to a2 or a picker cursor
    // on wan. If Ctrl+C applied a dialog instead of dropping it, the config, filter or sort checks
    // below would show it.
    const std::vector<Mode> dialogs{
        mode::AddHost{HostForm{"new", "5", "", "", 0, {}}},
        mode::EditHost{"a", HostForm{"a2", "2", "", "", 0, {}}},
        mode::SortPicker{1},
        mode::GroupFilter{{"lan", "wan"}, 1},
        mode::ImportCsv{"in.csv"},
        mode::ExportCsv{"out"},
        mode::History{0, HistoryRange::Last8h},
        mode::ConfirmDelete{},
    };
    const Config before = app.config;
    for (const Mode& dialog : dialogs) {
        // The dialog is put in place directly, so the loop does not depend on the keys that open
        // it.
        app.mode = dialog;
        EXPECT_FALSE(handle_key(app, ctrl("c"), ctx)) << "mode " << dialog.index();
        EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode)) << "mode " << dialog.index();
    }
    EXPECT_EQ(app.config, before);
    EXPECT_FALSE(app.group_filter);
    EXPECT_EQ(app.sort_mode, SortMode::Off);
    EXPECT_TRUE(handle_key(app, ctrl("c"), ctx)) << "the main screen quits";
}

TEST_F(KeysTest, PromptsStartWithTheirPaths) {
    press({char_key("i")});
    // The import prompt starts in the data directory, while the export prompt below starts in the
    // profile directory.
    EXPECT_EQ(mode<mode::ImportCsv>().path, (dir.path() / "hosts.csv").string());
    press({key(KeyCode::Esc), char_key("E")});
    EXPECT_EQ(mode<mode::ExportCsv>().directory, (dir.path() / "home").string());
    // With no profile directory to offer, the export prompt falls back to the current directory,
    // ".".
    ctx.profile_dir = [] { return std::optional<std::filesystem::path>(); };
    press({key(KeyCode::Esc), char_key("E")});
    EXPECT_EQ(mode<mode::ExportCsv>().directory, ".");
}

TEST_F(KeysTest, EmptyListOpensNothingForHostKeys) {
    app.config.hosts.clear();
    app.host_states.clear();
    press({char_key("e"), char_key("h"), char_key("d")});
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode));
    // Index 7 with one host in the list: the host keys must check the selection before they use
    // it, or they would read past the end.
    app.selected = 7;  // past the end after a filter or a delete elsewhere
    app.config.hosts.push_back({"z", 1, "", std::nullopt});
    app.host_states.push_back(new_host_state(app.config.hosts.back()));
    press({char_key("e"), char_key("h"), char_key("d")});
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode)) << "nothing is highlighted";
    // Moves the stray selection back onto a row that is shown, after which d finds its host again.
    keep_selection_visible(app);
    press({char_key("d")});
    EXPECT_TRUE(std::holds_alternative<mode::ConfirmDelete>(app.mode));
}

TEST_F(KeysTest, AddFormTypingFocusAndSubmit) {
    press({char_key("a")});
    type("10.0.0.9");
    press({key(KeyCode::Tab)});
    type("5");
    // Two steps down from the interval, field 1, pass the group, field 2, and stop at the alias,
    // field 3.
    press({key(KeyCode::Down), key(KeyCode::Down)});
    type("caf");
    press({char_key("\xC3\xA9"), key(KeyCode::Backspace), char_key("e")});
    // Backspace took both bytes of the accented letter at once, which leaves "caf" for the final
    // e. The 3 is the focused field and the last 4 is the cursor, after the four letters of cafe.
    EXPECT_EQ(mode<mode::AddHost>().form, (HostForm{"10.0.0.9", "5", "", "cafe", 3, {}, 4}));
    // Tab wraps from the last field, 3, to the first, and BackTab wraps the other way.
    press({key(KeyCode::Tab)});
    EXPECT_EQ(mode<mode::AddHost>().form.focus, 0u);
    press({key(KeyCode::BackTab)});
    EXPECT_EQ(mode<mode::AddHost>().form.focus, 3u);
    // Up moves to the group, field 2. Left, Delete and Home then act within that empty field: they
    // change nothing and do not move the focus.
    press({key(KeyCode::Up), key(KeyCode::Left), key(KeyCode::Delete), key(KeyCode::Home)});
    EXPECT_EQ(mode<mode::AddHost>().form.focus, 2u);
    press({key(KeyCode::Enter)});
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode));
    ASSERT_EQ(app.config.hosts.size(), 4u);
    // Enter submits from any field, here the group. The interval text "5" becomes a number, and
    // the group left empty is stored as "default".
    EXPECT_EQ(app.config.hosts[3], (HostConfig{"10.0.0.9", 5, "default", std::string("cafe")}));
    EXPECT_EQ(load_config(ctx.paths.config_path).hosts.size(), 4u);
}

// A letter typed with Control or Alt held is a command the field does not know, not text:
// Ctrl+C in a form must not add a "c". Shift is how capitals are typed and stays text.
TEST_F(KeysTest, TextFieldsIgnoreCharactersTypedWithControlOrAlt) {
    const term::Modifiers ALT{.alt = true};
    // The list leaves out Ctrl with a, e, k, u and w, since those are editing commands and would
    // move the cursor or cut text.
    const std::vector<KeyEvent> ignored = {
        ctrl("v"),
        char_key("y", ALT),
        char_key("\xC3\xA9", ALT),
        char_key("k", {.control = true, .alt = true}),
        char_key("X", {.shift = true, .control = true}),
    };
    // One text field under test: the dialog opened with that field in focus, and a function that
    // reads the field's text back. The lambdas below capture nothing, which lets them convert to
    // the plain function pointer.
    struct Field {
        const char* name;
        Mode mode;
        std::string (*text)(const Mode&);
    };
    const Field fields[] = {
        {"add form, name", mode::AddHost{HostForm{"n", "", "", "", 0, {}}},
         [](const Mode& m) { return std::get<mode::AddHost>(m).form.name; }},
        {"add form, interval", mode::AddHost{HostForm{"", "5", "", "", 1, {}}},
         [](const Mode& m) { return std::get<mode::AddHost>(m).form.interval; }},
        {"edit form, group", mode::EditHost{"a", HostForm{"a", "2", "g", "", 2, {}}},
         [](const Mode& m) { return std::get<mode::EditHost>(m).form.group; }},
        {"edit form, alias", mode::EditHost{"a", HostForm{"a", "2", "", "al", 3, {}}},
         [](const Mode& m) { return std::get<mode::EditHost>(m).form.alias; }},
        {"import prompt", mode::ImportCsv{"in.csv"},
         [](const Mode& m) { return std::get<mode::ImportCsv>(m).path; }},
        {"export prompt", mode::ExportCsv{"out"},
         [](const Mode& m) { return std::get<mode::ExportCsv>(m).directory; }},
    };
    for (const auto& f : fields) {
        app.mode = f.mode;
        const std::string before = f.text(f.mode);
        press(ignored);
        ASSERT_TRUE(same_kind(app.mode, f.mode)) << f.name;
        EXPECT_EQ(f.text(app.mode), before) << f.name;
        // Shows that the field still takes text after the ignored keys. Both characters must land
        // at the end, and the three bytes of the second arrive as one key.
        press({char_key("Z", {.shift = true}), char_key("\xE2\x82\xAC")});
        EXPECT_EQ(f.text(app.mode), before + "Z\xE2\x82\xAC") << f.name;
    }
    EXPECT_FALSE(quit);
    EXPECT_EQ(app.config.hosts.size(), 3u);
}

// Esc discards; an Enter the form cannot take keeps it open with what was typed, says why,
// and the next Enter after a mend saves.
// Fields edit as a shell's line does, the cursor moving over what a cell shows as one
// character; a field is entered with the cursor at its end.
TEST_F(KeysTest, FieldsEditAtTheCursor) {
    const std::string ZHONG = "\xE4\xB8\xAD";  // two columns
    const std::string ACUTE = "\xCC\x81";      // joins the letter before it
    press({char_key("a")});
    type("host.lan");
    // From "host.lan", Home and the two letters give "nshost.lan" with the cursor after ns. Right
    // passes h and Delete takes o; then End, Left and Backspace take the a before the last n.
    press({key(KeyCode::Home), char_key("n"), char_key("s"), key(KeyCode::Right),
           key(KeyCode::Delete), key(KeyCode::End), key(KeyCode::Left), key(KeyCode::Backspace)});
    EXPECT_EQ(mode<mode::AddHost>().form.name, "nshst.ln");
    // Ctrl+A and two Deletes leave "hst.ln", and Ctrl+E goes to its end. The first Left passes the
    // e together with its accent and the second passes the wide character, so the dash goes in
    // right after "ln".
    press({ctrl("a"), key(KeyCode::Delete), key(KeyCode::Delete), ctrl("e"), char_key(ZHONG),
           char_key("e"), char_key(ACUTE), key(KeyCode::Left), key(KeyCode::Left), char_key("-")});
    EXPECT_EQ(mode<mode::AddHost>().form.name, "hst.ln-" + ZHONG + "e" + ACUTE);
    // Cuts from the cursor to the end of the line, so what stands before it, the new dash
    // included, stays.
    press({ctrl("k")});
    EXPECT_EQ(mode<mode::AddHost>().form.name, "hst.ln-");
    type("a b");
    // Removes the word before the cursor, here b, but keeps the space in front of it.
    press({ctrl("w")});
    EXPECT_EQ(mode<mode::AddHost>().form.name, "hst.ln-a ");
    // Two steps left put the cursor between the dash and the a. Ctrl+U then cuts everything before
    // it, which leaves "a " and the cursor at 0.
    press({key(KeyCode::Left), key(KeyCode::Left), ctrl("u")});
    EXPECT_EQ(mode<mode::AddHost>().form.name, "a ");

    // Another field is entered at its end, whatever the cursor was in the last.
    press({key(KeyCode::Tab)});
    type("15");
    press({key(KeyCode::Left), char_key("0")});
    EXPECT_EQ(mode<mode::AddHost>().form.interval, "105");
    // The cursor was left at 0 in the name and at 2 in the interval. The x still goes after "a ",
    // so neither position was carried over.
    press({key(KeyCode::BackTab), char_key("x")});
    EXPECT_EQ(mode<mode::AddHost>().form.name, "a x");

    // The import prompt opens on its path with the cursor after it.
    press({key(KeyCode::Esc), char_key("i")});
    // A copy, because the keys below change the path in the dialog.
    const std::string path = mode<mode::ImportCsv>().path;
    press({key(KeyCode::Left), key(KeyCode::Backspace)});
    // With the cursor one step before the end, Backspace takes the last character but one: a path
    // ending in .csv now ends in .cv.
    EXPECT_EQ(mode<mode::ImportCsv>().path, path.substr(0, path.size() - 2) + path.back());
    press({ctrl("e"), ctrl("u")});
    type("/tmp/x.csv");
    EXPECT_EQ(mode<mode::ImportCsv>().path, "/tmp/x.csv");
}

TEST_F(KeysTest, FormEscDiscardsAndARefusedEnterKeepsTheForm) {
    press({char_key("a")});
    type("new");
    press({key(KeyCode::Esc)});
    EXPECT_EQ(app.config.hosts.size(), 3u);

    press({char_key("a"), key(KeyCode::Enter)});
    // The 0 is the field at fault, the name; further down the interval is reported as field 1.
    EXPECT_EQ(mode<mode::AddHost>().form.error, (FormProblem{0, "name is empty"}));
    type("a");
    press({key(KeyCode::Enter)});
    EXPECT_EQ(mode<mode::AddHost>().form.error, (FormProblem{0, "a host named a exists"}));
    press({key(KeyCode::Backspace)});
    type("z");
    press({key(KeyCode::Tab)});
    type("1.5");
    press({key(KeyCode::Enter)});
    // A reference into the open form, good until the Enter that saves and closes it. The checks
    // after that one read app.config instead.
    auto& form = mode<mode::AddHost>().form;
    EXPECT_EQ(form.name, "z");
    EXPECT_EQ(form.interval, "1.5");
    ASSERT_TRUE(form.error);
    EXPECT_EQ(form.error->field, 1u);
    EXPECT_EQ(app.config.hosts.size(), 3u);

    // Three Backspaces clear "1.5" without a Tab first, so the refused Enter must have left the
    // focus on the interval.
    press({key(KeyCode::Backspace), key(KeyCode::Backspace), key(KeyCode::Backspace)});
    type("7");
    press({key(KeyCode::Enter)});
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode));
    ASSERT_EQ(app.config.hosts.size(), 4u);
    EXPECT_EQ(app.config.hosts[3].name, "z");
    EXPECT_EQ(app.config.hosts[3].interval_m, 7u);
}

TEST_F(KeysTest, EditFormStartsFilledAndSavesByOldName) {
    app.selected = 1;
    app.host_states[1].alias = "bee";
    app.config.hosts[1].alias = "bee";
    // Differs from the config's interval of 2 on purpose: the "15" expected below shows that the
    // form is filled from the host state.
    app.host_states[1].interval_m = 15;
    press({char_key("e")});
    auto& edit = mode<mode::EditHost>();
    EXPECT_EQ(edit.old_name, "b");
    EXPECT_EQ(edit.form, (HostForm{"b", "15", "", "bee", 0, {}}));
    // The form opens on the name with the cursor at its end, so the digit makes "b2". The rename
    // must reach both the config and the state.
    type("2");
    press({key(KeyCode::Enter)});
    EXPECT_EQ(app.config.hosts[1].name, "b2");
    EXPECT_EQ(app.host_states[1].name, "b2");
}

TEST_F(KeysTest, SortPicker) {
    app.sort_mode = SortMode::Uptime;
    press({char_key("s")});
    // The picker opens on the mode in use. Uptime is the last entry, 5, so the Down that follows
    // wraps to 0.
    EXPECT_EQ(mode<mode::SortPicker>().cursor, 5u);
    press({key(KeyCode::Down)});
    EXPECT_EQ(mode<mode::SortPicker>().cursor, 0u);
    // From 0 the four steps go 5, 4, 3, 2.
    press({key(KeyCode::Up), key(KeyCode::Up), key(KeyCode::Up), key(KeyCode::Up)});
    EXPECT_EQ(mode<mode::SortPicker>().cursor, 2u);
    // None of these is a choice: capital Q does not close the picker, and 0 and 7 lie outside its
    // six entries.
    press({char_key("Q"), char_key("0"), char_key("7")});
    EXPECT_EQ(mode<mode::SortPicker>().cursor, 2u);
    press({key(KeyCode::Enter)});
    EXPECT_EQ(app.sort_mode, SortMode::UpFirst);
    // A digit picks at once, with no Enter, and counts from one: 5 takes the entry at index 4, and
    // 2 the one at index 1.
    press({char_key("s"), char_key("5")});
    EXPECT_EQ(app.sort_mode, SortMode::Latency);
    press({char_key("s"), char_key("2")});
    EXPECT_EQ(app.sort_mode, SortMode::DownFirst);
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode));
    // Moving the cursor changes nothing until Enter, so both q and Esc leave the earlier choice in
    // force.
    press({char_key("s"), key(KeyCode::Down), char_key("q")});
    EXPECT_EQ(app.sort_mode, SortMode::DownFirst);
    press({char_key("s"), key(KeyCode::Down), key(KeyCode::Esc)});
    EXPECT_EQ(app.sort_mode, SortMode::DownFirst);
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode));
}

// The help opens from the main screen and the history view, scrolls, and closes back to where
// it was opened.
TEST_F(KeysTest, HelpOpensScrollsAndClosesBackToItsScreen) {
    press({char_key("?")});
    ASSERT_TRUE(std::holds_alternative<mode::Help>(app.mode));
    press({key(KeyCode::Down), key(KeyCode::Down), key(KeyCode::PageDown), key(KeyCode::Up)});
    // Checked loosely, so that the test does not depend on how many lines a page holds.
    EXPECT_GT(mode<mode::Help>().scroll, 1u);
    press({key(KeyCode::Home)});
    EXPECT_EQ(mode<mode::Help>().scroll, 0u);
    press({char_key("a"), char_key("d")});
    EXPECT_TRUE(std::holds_alternative<mode::Help>(app.mode)) << "main-screen keys do nothing here";
    EXPECT_EQ(app.config.hosts.size(), 3u);
    press({char_key("?")});
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode));
    press({key(KeyCode::F, {}), key(KeyCode::Esc)});
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode)) << "F without a number is no F1";
    KeyEvent f1 = key(KeyCode::F);
    f1.f_number = 1;
    press({f1});
    EXPECT_TRUE(std::holds_alternative<mode::Help>(app.mode));
    press({char_key("q")});
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode));
    EXPECT_FALSE(quit) << "q closes the help, it does not quit";

    // One step right from the 24 hours the view starts on gives 7 days. Finding that range again
    // after Esc proves that the help kept the whole view and not just its kind.
    press({char_key("h"), key(KeyCode::Right), char_key("?")});
    ASSERT_TRUE(std::holds_alternative<mode::Help>(app.mode));
    press({key(KeyCode::Esc)});
    ASSERT_TRUE(std::holds_alternative<mode::History>(app.mode));
    EXPECT_EQ(mode<mode::History>().range, HistoryRange::Last7d);
}

// "/" filters as it is typed, Enter keeps the filter, Esc in the line or on the main screen
// takes it back.
TEST_F(KeysTest, SearchFiltersAsItIsTyped) {
    press({char_key("/")});
    ASSERT_TRUE(std::holds_alternative<mode::Search>(app.mode));
    press({char_key("W"), char_key("x"), key(KeyCode::Backspace)});
    EXPECT_EQ(app.text_filter, "W");
    // The capital W finds "wan", so the search ignores case and looks at the group as well as the
    // name.
    EXPECT_EQ(shown_count(app), 1u) << "c, the one host of group wan";
    press({key(KeyCode::Enter)});
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode));
    EXPECT_EQ(app.text_filter, "W");
    // Esc clears the filter altogether; it does not bring back the "W" that was kept before this
    // search.
    press({char_key("/"), char_key("a"), key(KeyCode::Esc)});
    EXPECT_EQ(app.text_filter, "");
    press({char_key("/"), char_key("a"), ctrl("c")});
    EXPECT_EQ(app.text_filter, "") << "Ctrl+C cancels the search as Esc does";
    EXPECT_FALSE(quit);
    press({char_key("/"), char_key("l"), key(KeyCode::Enter)});
    EXPECT_EQ(app.text_filter, "l");
    press({key(KeyCode::Esc)});
    EXPECT_EQ(app.text_filter, "") << "Esc on the main screen clears the search";
    EXPECT_FALSE(quit);
}

// Ctrl+Z suspends from the main screen and from a dialog, which stays as it was.
TEST_F(KeysTest, CtrlZSuspendsFromAnyScreen) {
    int suspended = 0;
    ctx.suspend = [&] { ++suspended; };
    press({ctrl("z")});
    // The z must not end up in the form's name, which is checked to be "x" after the suspend.
    press({char_key("a"), char_key("x"), ctrl("z")});
    EXPECT_EQ(suspended, 2);
    EXPECT_EQ(mode<mode::AddHost>().form.name, "x");
    press({char_key("z", {.control = true, .alt = true})});
    EXPECT_EQ(suspended, 2) << "Ctrl+Alt+Z is another key";
    EXPECT_FALSE(quit);
}

// A page moves by the rows the table showed last, less one; Home and End go to the ends.
TEST_F(KeysTest, PagesMoveByWhatTheTableShows) {
    // Makes 23 hosts with the three from SetUp, so the last index is 22.
    for (int i = 0; i < 20; ++i) {
        app.config.hosts.push_back(HostConfig{"n" + std::to_string(i), 2, "", std::nullopt});
        app.host_states.push_back(new_host_state(app.config.hosts.back()));
    }
    app.selected = 0;
    // Six rows shown make a step of five, so one row of the old page stays in view.
    app.table_page = 6;
    press({key(KeyCode::PageDown)});
    EXPECT_EQ(app.selected, 5u);
    // Goes 5 to 10, back to 5, then to 0.
    press({key(KeyCode::PageDown), key(KeyCode::PageUp), key(KeyCode::PageUp)});
    EXPECT_EQ(app.selected, 0u);
    press({key(KeyCode::End)});
    EXPECT_EQ(app.selected, 22u);
    press({key(KeyCode::Home)});
    EXPECT_EQ(app.selected, 0u);
    app.table_page = 0;  // before the first frame
    press({key(KeyCode::PageDown)});
    // With no page size known yet the key still moves one row.
    EXPECT_EQ(app.selected, 1u);
}

TEST_F(KeysTest, GroupFilterPicker) {
    app.group_filter = "wan";
    press({char_key("f")});
    // The list is sorted, and b, which has no group, is offered under "default". The current
    // filter wan is therefore at index 2.
    EXPECT_EQ(mode<mode::GroupFilter>().groups,
              (std::vector<std::string>{"default", "lan", "wan"}));
    EXPECT_EQ(mode<mode::GroupFilter>().cursor, 2u);
    press({key(KeyCode::Down)});
    EXPECT_EQ(mode<mode::GroupFilter>().cursor, 0u);
    press({key(KeyCode::Up)});
    EXPECT_EQ(mode<mode::GroupFilter>().cursor, 2u);
    press({key(KeyCode::Up), key(KeyCode::Enter)});
    EXPECT_EQ(app.group_filter, "lan");

    press({char_key("f"), ctrl("c")});  // closes, keeps the filter
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode));
    EXPECT_EQ(app.group_filter, "lan");
    // Esc and Ctrl+C part ways here: Esc drops the filter as it closes, while Ctrl+C above left it
    // alone.
    press({char_key("f"), key(KeyCode::Esc)});
    EXPECT_FALSE(app.group_filter);
    app.group_filter = "lan";
    press({char_key("f"), char_key(" ")});
    EXPECT_FALSE(app.group_filter);

    app.group_filter = "gone";  // a filter that is not offered starts at 0
    press({char_key("f")});
    EXPECT_EQ(mode<mode::GroupFilter>().cursor, 0u);
}

TEST_F(KeysTest, GroupFilterWithNoGroups) {
    app.host_states.clear();
    app.config.hosts.clear();
    app.group_filter = "x";
    // Neither arrow may wrap within a list of no entries; the cursor has to stay at 0.
    press({char_key("f"), key(KeyCode::Down), key(KeyCode::Up)});
    EXPECT_EQ(mode<mode::GroupFilter>().cursor, 0u);
    press({key(KeyCode::Enter)});
    // Enter with nothing to choose leaves the old filter as it was, although no host has that
    // group.
    EXPECT_EQ(app.group_filter, "x");
    press({char_key("f"), key(KeyCode::Esc)});
    EXPECT_FALSE(app.group_filter);
}

TEST_F(KeysTest, HistoryRangesWrapAndClose) {
    app.selected = 2;
    press({char_key("h")});
    EXPECT_EQ(mode<mode::History>().host_index, 2u);
    EXPECT_EQ(mode<mode::History>().range, HistoryRange::Last24h);
    press({key(KeyCode::Right), key(KeyCode::Right)});
    EXPECT_EQ(mode<mode::History>().range, HistoryRange::Last30d);
    // From 30 days two steps reach 8 hours, so one more range lies between them before the cycle
    // starts over.
    press({key(KeyCode::Right), key(KeyCode::Right)});
    EXPECT_EQ(mode<mode::History>().range, HistoryRange::Last8h);
    // The same way back: past that range to 30 days, then to 7 days.
    press({key(KeyCode::Left), key(KeyCode::Left), key(KeyCode::Left)});
    EXPECT_EQ(mode<mode::History>().range, HistoryRange::Last7d);
    press({char_key("x")});
    EXPECT_TRUE(std::holds_alternative<mode::History>(app.mode));
    for (const auto& close :
         {char_key("h"), char_key("H"), char_key("q"), char_key("Q"), key(KeyCode::Esc)}) {
        // Set directly, so this 8 hour range does not count as chosen. The check after the loop
        // still expects the 7 days picked with the arrow keys.
        app.mode = mode::History{0, HistoryRange::Last8h};
        press({close});
        EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode));
    }
    EXPECT_FALSE(quit);

    // The view opens again on the range last chosen, for any host.
    app.selected = 1;
    press({char_key("h")});
    EXPECT_EQ(mode<mode::History>().range, HistoryRange::Last7d);
    EXPECT_EQ(mode<mode::History>().host_index, 1u);
}

TEST_F(KeysTest, ConfirmDelete) {
    app.selected = 2;
    press({char_key("d"), char_key("x"), char_key("n")});
    EXPECT_EQ(app.host_states.size(), 3u);
    press({char_key("D"), key(KeyCode::Esc), char_key("d"), char_key("Y")});
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode));
    ASSERT_EQ(app.host_states.size(), 2u);
    // The deleted host was the last row, index 2, so the selection steps back to the new last one.
    EXPECT_EQ(app.selected, 1u);
    EXPECT_FALSE(quit);
}

// d once deleted a host that a group filter hid from view.
TEST_F(KeysTest, HostKeysActOnlyOnTheHostTheTableShows) {
    app.group_filter = "lan";  // shows a alone
    app.selected = 2;          // c
    // The selected host c is outside the filter, so none of the three keys may open a dialog for
    // it.
    for (const char* k : {"d", "e", "h"}) {
        press({char_key(k)});
        EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode)) << k;
    }
    // Moves the selection from the hidden c to a, the one row the filter shows.
    keep_selection_visible(app);
    EXPECT_EQ(app.selected, 0u);
    press({char_key("d"), char_key("y")});
    ASSERT_EQ(app.host_states.size(), 2u);
    EXPECT_EQ(app.host_states[0].name, "b") << "the host on screen went, not the hidden one";
    keep_selection_visible(app);
    press({char_key("d")});
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode)) << "nothing left on screen";
}

TEST_F(KeysTest, ImportPrompt) {
    auto csv = dir.path() / "in.csv";
    testing::write_file(csv, "name,interval_m,group,alias\nnew1,4,lab,\n");
    press({char_key("i")});
    // More presses than the path has characters; the extra ones on an empty field must do no harm.
    for (int i = 0; i < 200; ++i)
        press({key(KeyCode::Backspace)});
    EXPECT_EQ(mode<mode::ImportCsv>().path, "");
    // The blanks on both sides have to be trimmed before the file is opened.
    type("  " + csv.string() + " ");
    press({key(KeyCode::Enter)});
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode));
    ASSERT_EQ(app.config.hosts.size(), 4u);
    // An empty alias column becomes no alias, not an empty one.
    EXPECT_EQ(app.config.hosts[3], (HostConfig{"new1", 4, "lab", std::nullopt}));

    press({char_key("i")});
    for (int i = 0; i < 300; ++i)
        press({key(KeyCode::Backspace)});
    // A path of blanks alone counts as none: Enter closes the prompt and the host list stays as it
    // was.
    type("   ");
    press({key(KeyCode::Enter)});
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode));
    EXPECT_EQ(app.config.hosts.size(), 4u);
}

// What happened is told under its own name, and only a failure in the colour of failures.
TEST_F(KeysTest, ExportReportsInAStatusMessage) {
    press({char_key("E")});
    // Typed after the prefilled home directory. Nothing in this test creates home/sub, so the
    // export has to make it.
    type("/sub");
    press({key(KeyCode::Enter)});
    EXPECT_EQ(status().title, "Export");
    EXPECT_FALSE(status().failure);
    EXPECT_TRUE(std::holds_alternative<update::Idle>(app.update_state));
    std::string text = status().text;
    ASSERT_EQ(text.rfind("exported to ", 0), 0u) << text;
    // 12 is the length of "exported to ", so the rest of the message is the path.
    std::filesystem::path written = text.substr(12);
    EXPECT_EQ(written.parent_path(), dir.path() / "home" / "sub");
    EXPECT_TRUE(std::filesystem::exists(written));

    // A plain file where the directory should be, which makes the export fail.
    testing::write_file(dir.path() / "file", "x");
    app.mode = mode::ExportCsv{(dir.path() / "file").string()};
    press({key(KeyCode::Enter)});
    EXPECT_EQ(status().title, "Export");
    EXPECT_TRUE(status().failure);
    EXPECT_EQ(status().text.rfind("export failed: ", 0), 0u) << status().text;
}

TEST_F(KeysTest, UpdateKeyRules) {
    press({char_key("u")});
    // Portable mode is asked about first; the message about a missing update comes once that is
    // settled.
    EXPECT_EQ(status(), (StatusMessage{"Update", "update only works in portable mode", false}));
    portable = dir.path();
    press({char_key("U")});
    EXPECT_EQ(status(), (StatusMessage{"Update", "no update available", false}));
    app.available_version = "0.2.0";
    press({char_key("u")});
    EXPECT_TRUE(std::holds_alternative<update::Checking>(app.update_state));
    EXPECT_EQ(updates_started, (std::vector<std::string>{"0.2.0"}));
    // With a download under way the key must not start a second one, so the count stays at 1. Once
    // the state is Done, below, it may start again.
    app.update_state = update::Downloading{"0.2.0"};
    press({char_key("u")});  // already running
    EXPECT_EQ(updates_started.size(), 1u);
    app.update_state = update::Done{"0.2.0"};
    press({char_key("u")});
    EXPECT_EQ(updates_started.size(), 2u);
}

// The outage list opens on the main screen's group filter, or from a history view on its
// host with the way back; f goes through the groups, b shows blips, Enter opens the host's
// history at the outage, E exports what is shown and comes back to the list.
TEST_F(KeysTest, TheOutageListFiltersOpensAndExports) {
    // A fixed time in place of the real clock, so the anchor further down can be worked out
    // exactly.
    const WallSeconds now{std::chrono::seconds(1'800'000'000)};
    ctx.now = [now] { return WallClock::time_point(now); };
    // Builds an outage that began the given number of hours before now and lasted five minutes,
    // with one further time a minute before its start and another a minute after its end.
    auto entry = [&](const std::string& host, const std::string& group, std::chrono::hours ago,
                     bool blip) {
        Outage o{now - ago,
                 now - ago + std::chrono::minutes(5),
                 now - ago - std::chrono::minutes(1),
                 now - ago + std::chrono::minutes(6),
                 5,
                 blip};
        return OutageEntry{host, host, group, o};
    };
    const std::vector<OutageEntry> entries{entry("c", "wan", std::chrono::hours(1), false),
                                           entry("a", "lan", std::chrono::hours(50), true),
                                           entry("b", "default", std::chrono::hours(100), false)};
    app.group_filter = "lan";
    press({char_key("o")});
    EXPECT_EQ(mode<mode::Outages>().group, "lan");
    app.group_filter.reset();
    // Puts known outages in the list, newest first, in place of what the key loaded.
    app.mode = mode::Outages{entries, true};
    // f: default, lan, wan (group_list's order), then all again.
    for (const char* expected : {"default", "lan", "wan"}) {
        press({char_key("f")});
        EXPECT_EQ(mode<mode::Outages>().group, expected);
    }
    press({char_key("f")});
    EXPECT_EQ(mode<mode::Outages>().group, std::nullopt);
    // Down to the oldest shown (the blip of a is hidden), and Enter: b's history at that time.
    press({key(KeyCode::Down), key(KeyCode::Down), key(KeyCode::Down)});
    // The third Down has nowhere to go: with the blip hidden two rows are left, c and b, and the
    // cursor stops at the last instead of wrapping.
    EXPECT_EQ(mode<mode::Outages>().cursor, 1u);
    press({char_key("b"), key(KeyCode::End)});
    EXPECT_TRUE(mode<mode::Outages>().blips);
    EXPECT_EQ(mode<mode::Outages>().cursor, 2u);
    // One row down from the top is a's blip, visible now, so Enter must open host 0.
    press({key(KeyCode::Home), key(KeyCode::Down)});
    press({key(KeyCode::Enter)});
    EXPECT_EQ(mode<mode::History>().host_index, 0u);
    EXPECT_EQ(mode<mode::History>().range, HistoryRange::Last8h);
    // The outage began 50 hours ago. Its latest time is six minutes after that, and the view is
    // anchored two hours later still.
    EXPECT_EQ(mode<mode::History>().anchor,
              now - std::chrono::hours(50) + std::chrono::minutes(6) + std::chrono::hours(2));
    // End lets go of the anchor, which brings the view back from the past outage.
    press({key(KeyCode::End)});
    EXPECT_EQ(mode<mode::History>().anchor, std::nullopt);

    // From the history view: that host's outages, and Esc goes back to the view.
    press({char_key("o")});
    EXPECT_EQ(mode<mode::Outages>().host, "a");
    ASSERT_TRUE(mode<mode::Outages>().back);
    // Filled with the outages of all three hosts, so the export below has to leave out those that
    // are not a's.
    mode<mode::Outages>().entries = entries;
    mode<mode::Outages>().blips = true;
    press({char_key("E")});
    ASSERT_TRUE(mode<mode::ExportCsv>().outages);
    EXPECT_EQ(mode<mode::ExportCsv>().directory, (dir.path() / "home").string());
    press({key(KeyCode::Enter)});
    EXPECT_EQ(status().title, "Export");
    EXPECT_FALSE(status().failure) << status().text;
    // The export returns to the same list, still limited to a, and not to the main screen.
    EXPECT_EQ(mode<mode::Outages>().host, "a");
    std::vector<std::filesystem::path> written;
    for (const auto& f : std::filesystem::directory_iterator(dir.path() / "home"))
        written.push_back(f.path());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_TRUE(written[0].filename().string().starts_with("hostlark-outages-"));
    const std::string csv = read_file(written[0]);
    EXPECT_TRUE(csv.starts_with("host,group,start,"));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2) << csv;  // the header and a's one
    EXPECT_NE(csv.find("\na,lan,"), std::string::npos) << csv;
    // The two Esc presses unwind the path one step at a time: from the list to a's history, then
    // to the main screen.
    press({key(KeyCode::Esc)});
    EXPECT_EQ(mode<mode::History>().host_index, 0u);
    press({key(KeyCode::Esc)});
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(app.mode));
    EXPECT_FALSE(quit);
}

}  // namespace
}  // namespace hostlark
