/*
 * Holds the key bindings of the main screen, the history view, the outage list, text fields and
 * the help, and the rule by which a key event matches a chord. Small builders make the chords;
 * action_for in the header walks a table from the top and takes the first binding with a matching
 * chord. Row order therefore decides between bindings that share a chord, and it is also the order
 * the help lists them in. Tables are separate, so one key may mean different things on different
 * screens: q quits from the main table but closes the history.
 */
#include "ui/key_table.h"

namespace hostlark::ui {
namespace {

using term::KeyCode;

// Leaves control and alt false, so this chord matches the key only without them.
Chord named(KeyCode code) {
    return Chord{code};
}
// The chord holds a view of the text, not a copy. The tables outlive the calls that build them, so
// pass a string literal, not a temporary string.
Chord ch(std::string_view c) {
    return Chord{KeyCode::Char, c};
}
Chord ctrl(std::string_view c) {
    return Chord{KeyCode::Char, c, true};
}
// The values follow the field order of Chord: code, text, control, f_number, alt. A field put in
// between would shift them here and in the chords the tables spell out.
Chord alt(std::string_view c) {
    return Chord{KeyCode::Char, c, false, 0, true};
}
Chord f(std::uint8_t n) {
    return Chord{KeyCode::F, {}, false, n};
}

}  // namespace

// The code must agree first; what else counts depends on the kind of key. Shift is not compared
// for any of them.
bool matches(const Chord& chord, const term::KeyEvent& key) {
    if (key.code != chord.code) return false;
    // Only the number counts for a function key, so Ctrl+F1 matches f(1) as well as F1 does.
    if (chord.code == KeyCode::F) return key.f_number == chord.f_number;
    // The text is compared exactly, so case matters: a letter that should work with Shift or Caps
    // Lock needs both chords, as in ch("a"), ch("A").
    if (chord.code == KeyCode::Char)
        return key.text == chord.text && key.modifiers.control == chord.control &&
               key.modifiers.alt == chord.alt;
    // Named keys: Ctrl+← is another key than ←; Shift does not change them.
    return key.modifiers.control == chord.control && key.modifiers.alt == chord.alt;
}

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<Binding<Command>>& main_keys() {
    using C = Command;
    // Edit has only the small e because the capital E exports; adding ch("E") to Edit would hide
    // Export, which stands further down. Ranks matter only for rows with a hint: with too little
    // room, export (1) gives way before add (12).
    static const std::vector<Binding<Command>> table{
        {C::SelectUp, {named(KeyCode::Up)}, "↑", "select the host above"},
        {C::SelectDown, {named(KeyCode::Down)}, "↓", "select the host below"},
        {C::PageUp, {named(KeyCode::PageUp)}, "PgUp", "up a page"},
        {C::PageDown, {named(KeyCode::PageDown)}, "PgDn", "down a page"},
        {C::First, {named(KeyCode::Home)}, "Home", "the first host"},
        {C::Last, {named(KeyCode::End)}, "End", "the last host"},
        {C::Add, {ch("a"), ch("A")}, "a", "add a host", "add", 12},
        {C::Edit, {ch("e")}, "e", "edit the selected host", "edit", 10},
        {C::Delete, {ch("d"), ch("D")}, "d", "delete the selected host", "delete", 9},
        {C::History,
         {ch("h"), ch("H"), named(KeyCode::Enter)},
         "h",
         "the selected host's history",
         "history",
         8},
        {C::Search,
         {ch("/")},
         "/",
         "show only hosts whose name or group holds a text",
         "search",
         6},
        {C::FilterGroup, {ch("f"), ch("F")}, "f", "show only one group", "filter group", 5},
        {C::Grouped, {ch("g")}, "g", "group the table by group", "group", 4},
        {C::Sort, {ch("s"), ch("S")}, "s", "sort the table", "sort", 7},
        {C::DownBox,
         {ch("x"), ch("X")},
         "x",
         "show or hide the box of hosts down now",
         "down box",
         3},
        {C::Theme, {ch("t"), ch("T")}, "t", "next colour theme", "theme", 2},
        {C::Import, {ch("i"), ch("I")}, "i", "import hosts from a CSV file", "import csv", 2},
        {C::Export, {ch("E")}, "E", "export the host list to a CSV file", "export", 1},
        // Shown in the bar only when an update is there to take (see the key bar).
        {C::Update,
         {ch("u"), ch("U")},
         "u",
         "install the announced update (portable mode)",
         "update",
         ALWAYS_SHOWN},
        {C::Help, {ch("?"), f(1)}, "?", "this help (also F1)", "help", ALWAYS_SHOWN},
        // Kept out of the key bar, which stays as it was for the many who send one echo, and
        // listed after the help's own key, which the first page of the help shows.
        {C::LatencyFigures,
         {ch("j"), ch("J")},
         "j",
         "latency column: last, median · p95, jitter · σ"},
        {C::Mute, {ch("m"), ch("M")}, "m", "mute or unmute the selected host's alerts"},
        {C::TestAlert, {ch("n"), ch("N")}, "n", "send a test alert through every channel on"},
        {C::Events, {ch("l"), ch("L")}, "l", "the alert events list"},
        {C::Outages, {ch("o"), ch("O")}, "o", "the outage list of every host"},
        // Handled before any screen's keys, so that it works in dialogs too.
        {C::Suspend,
         {ctrl("z")},
         "Ctrl+Z",
         "suspend to the shell, fg brings it back (not on Windows)"},
        {C::Quit, {ch("q"), ch("Q"), ctrl("c")}, "q", "quit (also Ctrl+C)", "quit", ALWAYS_SHOWN},
    };
    return table;
}

const std::vector<Binding<HistoryCommand>>& history_keys() {
    using C = HistoryCommand;
    // Earlier and Later step through the ranges, not through time: ← gives a shorter range and → a
    // longer one.
    static const std::vector<Binding<HistoryCommand>> table{
        {C::Earlier, {named(KeyCode::Left)}, "←", "a shorter range"},
        {C::Later, {named(KeyCode::Right)}, "→", "a longer range"},
        {C::Now, {named(KeyCode::End)}, "End", "up to now, when opened at an outage"},
        {C::Outages, {ch("o"), ch("O")}, "o", "this host's outages"},
        {C::Close,
         {named(KeyCode::Esc), ch("h"), ch("H"), ch("q"), ch("Q")},
         "Esc",
         "close the history (also h, q)"},
        {C::Help, {ch("?"), f(1)}, "?", "this help (also F1)"},
    };
    return table;
}

const std::vector<Binding<OutageCommand>>& outage_keys() {
    using C = OutageCommand;
    // The list runs from newest to oldest, so Up and Home lead to newer outages. As on the main
    // screen, only the capital E exports; the small e does nothing here.
    static const std::vector<Binding<OutageCommand>> table{
        {C::Up, {named(KeyCode::Up)}, "↑", "the newer outage"},
        {C::Down, {named(KeyCode::Down)}, "↓", "the older outage"},
        {C::PageUp, {named(KeyCode::PageUp)}, "PgUp", "up a page"},
        {C::PageDown, {named(KeyCode::PageDown)}, "PgDn", "down a page"},
        {C::First, {named(KeyCode::Home)}, "Home", "the newest"},
        {C::Last, {named(KeyCode::End)}, "End", "the oldest"},
        {C::Open, {named(KeyCode::Enter)}, "Enter", "the host's history at that time"},
        {C::Group, {ch("f"), ch("F")}, "f", "only one group, the next at each press"},
        {C::Blips, {ch("b"), ch("B")}, "b", "show or hide blips, too short to count as down"},
        {C::Export, {ch("E")}, "E", "export the outages shown to a CSV file"},
        {C::Close,
         {named(KeyCode::Esc), ch("o"), ch("O"), ch("q"), ch("Q")},
         "Esc",
         "close the list (also o, q)"},
    };
    return table;
}

const std::vector<Binding<LineEdit>>& line_edit_keys() {
    using E = LineEdit;
    // No chord here is a plain character: letters come only with Ctrl or Alt, so typed text
    // matches no row and action_for returns nothing for it. The arrows rely on the exact modifier
    // test: Ctrl+← fails named(KeyCode::Left) and goes on to WordLeft, which also takes Alt+←.
    // With Ctrl and Alt held together, neither row matches.
    static const std::vector<Binding<LineEdit>> table{
        {E::Left, {named(KeyCode::Left), ctrl("b")}, "←", "back one character (also Ctrl+B)"},
        {E::Right, {named(KeyCode::Right), ctrl("f")}, "→", "on one character (also Ctrl+F)"},
        {E::WordLeft,
         {Chord{KeyCode::Left, {}, true}, Chord{KeyCode::Left, {}, false, 0, true}, alt("b")},
         "Ctrl+←",
         "back one word (also Alt+B)"},
        {E::WordRight,
         {Chord{KeyCode::Right, {}, true}, Chord{KeyCode::Right, {}, false, 0, true}, alt("f")},
         "Ctrl+→",
         "on one word (also Alt+F)"},
        {E::Home, {named(KeyCode::Home), ctrl("a")}, "Home", "to the start (also Ctrl+A)"},
        {E::End, {named(KeyCode::End), ctrl("e")}, "End", "to the end (also Ctrl+E)"},
        {E::DeleteBefore,
         {named(KeyCode::Backspace), ctrl("h")},
         "Backspace",
         "delete the character before the cursor"},
        {E::DeleteAfter,
         {named(KeyCode::Delete), ctrl("d")},
         "Delete",
         "delete the character under the cursor (also Ctrl+D)"},
        {E::KillWordBefore,
         {ctrl("w"), Chord{KeyCode::Backspace, {}, true},
          Chord{KeyCode::Backspace, {}, false, 0, true}},
         "Ctrl+W",
         "delete the word before the cursor"},
        {E::KillToStart, {ctrl("u")}, "Ctrl+U", "delete everything before the cursor"},
        {E::KillToEnd, {ctrl("k")}, "Ctrl+K", "delete everything from the cursor on"},
    };
    return table;
}

const std::vector<Binding<HelpCommand>>& help_keys() {
    using C = HelpCommand;
    // The keys that open the help from the main screen, ? and F1, are also among those that close
    // it, so pressing the same key again goes back.
    static const std::vector<Binding<HelpCommand>> table{
        {C::Up, {named(KeyCode::Up)}, "↑", "scroll up"},
        {C::Down, {named(KeyCode::Down)}, "↓", "scroll down"},
        {C::PageUp, {named(KeyCode::PageUp)}, "PgUp", "up a page"},
        {C::PageDown, {named(KeyCode::PageDown), ch(" ")}, "PgDn", "down a page (also Space)"},
        {C::First, {named(KeyCode::Home)}, "Home", "to the top"},
        {C::Last, {named(KeyCode::End)}, "End", "to the bottom"},
        {C::Close,
         {named(KeyCode::Esc), ch("?"), ch("q"), ch("Q"), f(1)},
         "Esc",
         "close the help (also ?, q)"},
    };
    return table;
}

}  // namespace hostlark::ui
