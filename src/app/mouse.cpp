/*
 * Turns mouse reports into changes of App, sending a made-up key press through handle_event where
 * a key already does the job, so that clicks and keys follow the same rules. A left press is
 * looked up among the hotspots, compared with the remembered press, and then handled by its kind
 * of target. Selection or cursor is set before any Enter is sent, because Enter acts on it.
 * Hotspots belong to the last frame drawn, so their indices are checked against the current lists
 * first.
 */
#include "app/mouse.h"

#include "app/main_loop.h"
#include "model/view.h"
#include "ui/hotspots.h"

namespace hostlark {
namespace {

bool press(App& app, term::KeyEvent key, KeyContext& keys) {
    return handle_event(app, term::Event{std::move(key)}, keys);
}

void wheel(App& app, long steps, KeyContext& keys) {
    const term::KeyCode code = steps < 0 ? term::KeyCode::Up : term::KeyCode::Down;
    if (std::holds_alternative<mode::Normal>(app.mode) ||
        std::holds_alternative<mode::Search>(app.mode)) {
        move_selection_by(app, steps * WHEEL_ROWS);
        keep_selection_visible(app);
    } else if (std::holds_alternative<mode::Help>(app.mode) ||
               std::holds_alternative<mode::Events>(app.mode)) {
        // One arrow press per row, so the mode's own handler does the scrolling.
        for (long i = 0; i < WHEEL_ROWS; ++i)
            (void)press(app, term::key(code), keys);
    } else if (std::holds_alternative<mode::SortPicker>(app.mode) ||
               std::holds_alternative<mode::GroupFilter>(app.mode)) {
        (void)press(app, term::key(code), keys);
    }
    // Forms and prompts: the arrows there move between fields, which a wheel should not do.
}

bool double_click(ClickMemory& memory, const ClickTarget& target,
                  std::chrono::system_clock::time_point now) {
    // Without the check that now is not before the last press, a clock set back would give a
    // negative gap, which passes the limit. Presses on one target at 0, 300 and 600 ms give false,
    // true, false.
    const bool twice =
        memory.target == target && now >= memory.at && now - memory.at <= DOUBLE_CLICK_TIME;
    // A third press starts afresh rather than making a second double click.
    memory.target = twice ? std::nullopt : std::optional(target);
    memory.at = now;
    return twice;
}

}  // namespace

bool handle_mouse(App& app, const term::MouseEvent& mouse, const std::vector<Hotspot>& hotspots,
                  ClickMemory& memory, std::chrono::system_clock::time_point now,
                  KeyContext& keys) {
    if (mouse.action != term::MouseAction::Press) return false;
    if (mouse.button == term::MouseButton::WheelUp ||
        mouse.button == term::MouseButton::WheelDown) {
        // A modal message stays until it is closed; the wheel does not reach what is under it.
        if (!app.status && std::holds_alternative<update::Idle>(app.update_state))
            wheel(app, mouse.button == term::MouseButton::WheelUp ? -1 : 1, keys);
        return false;
    }
    if (mouse.button != term::MouseButton::Left) return false;
    const Hotspot* spot = ui::hotspot_at(hotspots, mouse.column, mouse.row);
    if (!spot) {
        // A press on empty space breaks the pair, so the next press on a target counts as a first
        // one.
        memory.target.reset();
        return false;
    }
    // Noted for every kind of target, so a click on a hint between two clicks on a row keeps them
    // from pairing.
    const bool twice = double_click(memory, spot->target, now);
    if (const auto* key = std::get_if<click::Key>(&spot->target)) return press(app, key->key, keys);
    if (const auto* row = std::get_if<click::SelectHost>(&spot->target)) {
        if (row->host >= app.host_states.size()) return false;
        app.selected = row->host;
        keep_selection_visible(app);
        if (!twice) return false;
        // The search line keeps its text and gives way to the table, whose Enter opens the
        // history.
        if (std::holds_alternative<mode::Search>(app.mode))
            (void)press(app, term::key(term::KeyCode::Enter), keys);
        // Asks for the mode afresh instead of using an else: the Enter sent above may just have
        // changed Search to Normal, and then this second Enter opens the history.
        if (std::holds_alternative<mode::Normal>(app.mode))
            return press(app, term::key(term::KeyCode::Enter), keys);
        return false;
    }
    // Whatever is left must be a PickEntry, as std::get throws on another kind; a new kind of
    // target needs its own branch above.
    const auto& entry = std::get<click::PickEntry>(spot->target);
    if (auto* sort = std::get_if<mode::SortPicker>(&app.mode)) {
        if (entry.entry >= static_cast<std::size_t>(SORT_MODE_COUNT)) return false;
        sort->cursor = static_cast<unsigned>(entry.entry);
    } else if (auto* group = std::get_if<mode::GroupFilter>(&app.mode)) {
        if (entry.entry >= group->groups.size()) return false;
        group->cursor = entry.entry;
    } else {
        return false;
    }
    // A single click stops at moving the cursor.
    return twice && press(app, term::key(term::KeyCode::Enter), keys);
}

}  // namespace hostlark
