#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "term/event.h"
#include "text/line_edit.h"

namespace hostlark::ui {

// What a key asks for on the main screen.
enum class Command {
    SelectUp,
    SelectDown,
    PageUp,
    PageDown,
    First,
    Last,
    History,
    Add,
    Edit,
    Delete,
    Search,
    FilterGroup,
    Grouped,
    Sort,
    DownBox,
    LatencyFigures,
    Mute,
    TestAlert,
    Events,
    Outages,
    Theme,
    Import,
    Export,
    Update,
    Help,
    Suspend,
    Quit,
};

// One key as a table matches it: a code and, for KeyCode::Char, the character; Control must be
// held exactly when `control` says, Alt never (Alt+A is not A), Shift as the character says.
struct Chord {
    term::KeyCode code = term::KeyCode::Char;
    std::string_view text = {};
    bool control = false;
    std::uint8_t f_number = 0;  // for KeyCode::F
    bool alt = false;
};

// The one table of a screen's keys: the key handler dispatches on it, the help lists it and the
// key bar takes its hints from it, so that none of them can say another thing.
template <class Action>
struct Binding {
    Action action;
    std::vector<Chord> chords;
    std::string_view keys;       // as the help and the key bar name them
    std::string_view help;       // what the key does, for the help
    std::string_view hint = {};  // its short name in the key bar; none keeps it out of the bar
    int rank = 0;                // in the key bar, the higher stays longer on a narrow screen
};

bool matches(const Chord& chord, const term::KeyEvent& key);

template <class Action>
std::optional<Action> action_for(const std::vector<Binding<Action>>& table,
                                 const term::KeyEvent& key) {
    for (const auto& binding : table)
        for (const Chord& chord : binding.chords)
            if (matches(chord, key)) return binding.action;
    return std::nullopt;
}

// The rank that keeps a hint in the key bar however narrow it is.
inline constexpr int ALWAYS_SHOWN = 1000;

const std::vector<Binding<Command>>& main_keys();

// The history view's keys.
enum class HistoryCommand { Earlier, Later, Now, Outages, Close, Help };
const std::vector<Binding<HistoryCommand>>& history_keys();

// The outage list's keys.
enum class OutageCommand {
    Up,
    Down,
    PageUp,
    PageDown,
    First,
    Last,
    Open,
    Group,
    Blips,
    Export,
    Close
};
const std::vector<Binding<OutageCommand>>& outage_keys();

// The keys of every text field (forms, prompts, the search line), as a shell's line editor.
const std::vector<Binding<LineEdit>>& line_edit_keys();

// The help's own keys.
enum class HelpCommand { Up, Down, PageUp, PageDown, First, Last, Close };
const std::vector<Binding<HelpCommand>>& help_keys();

}  // namespace hostlark::ui
