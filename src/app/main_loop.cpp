/*
 * Carries out the steps of one pass of the main loop: an event or a message changes App, and the
 * timing types decide whether to draw, how long to sleep and when to compact. The handlers return
 * true to end the loop. FrameInputs works as a pair: changed_at asks before a frame and drawn
 * records it afterwards, without which each pass would draw again.
 */
#include "app/main_loop.h"

#include "app/alert_changes.h"
#include "model/view.h"

namespace hostlark {

bool handle_event(App& app, const term::Event& event, KeyContext& keys) {
    if (std::holds_alternative<term::QuitEvent>(event)) return true;
    const auto* key = std::get_if<term::KeyEvent>(&event);
    if (!key || key->kind != term::KeyKind::Press) return false;
    if (key->code == term::KeyCode::Esc &&
        !std::holds_alternative<update::Idle>(app.update_state)) {
        app.update_state = update::Idle{};
        return false;
    }
    // One Esc does one thing: with an update dialog and a status both present, the first press
    // closes the dialog, the second clears the status and the third reaches the mode's handler.
    if (key->code == term::KeyCode::Esc && app.status) {
        app.status.reset();
        return false;
    }
    const bool quit = handle_key(app, *key, keys);
    keep_selection_visible(app);
    return quit;
}

bool apply_message(App& app, UiMessage message, KeyContext& keys, MetricsExport* metrics) {
    if (auto* probe = std::get_if<msg::Probe>(&message)) {
        // A host edited or deleted while its probe ran: the outcome is of settings gone.
        if (!outcome_is_current(keys.schedule, probe->outcome.name, probe->generation))
            return false;
        // One clock reading serves both calls below, so the applied outcome and the counters agree
        // on the time.
        const std::int64_t now_s =
            std::chrono::duration_cast<std::chrono::seconds>(keys.now().time_since_epoch()).count();
        auto alert = apply_outcome(app, probe->outcome, keys.paths.uptime_log_path, now_s);
        if (metrics) count_outcome(*metrics, app, probe->outcome, now_s);
        // The change carries the time of the probe, not the time its message was handled. Without
        // a post_alert it is dropped, as calling an empty std::function would throw.
        if (alert && keys.post_alert)
            keys.post_alert(host_change(app, *alert, probe->outcome.timestamp));
    } else if (auto* record = std::get_if<msg::Alert>(&message)) {
        // The latest arrival goes in front, so trimming the back drops the one that came first.
        app.alert_events.push_front(std::move(record->record));
        if (app.alert_events.size() > MAX_ALERT_EVENTS) app.alert_events.pop_back();
    } else if (auto* notice = std::get_if<msg::TerminalNotice>(&message)) {
        // Only queued here: the loop writes the notices to the terminal after draining the
        // messages, then clears the list.
        app.terminal_notices.push_back(std::move(*notice));
    } else if (auto* version = std::get_if<msg::NewVersion>(&message)) {
        app.available_version = std::move(version->version);
    } else if (auto* update = std::get_if<msg::Update>(&message)) {
        app.update_state = std::move(update->state);
        if (std::holds_alternative<update::Done>(app.update_state)) {
            app.exit_after_update = true;
            return true;
        }
    }
    return false;
}

DrawContext draw_context(const App& app, const KeyContext& keys, HistorySource& history,
                         std::chrono::system_clock::time_point now) {
    DrawContext ctx;
    ctx.now = now;
    ctx.portable = keys.portable_dir && keys.portable_dir().has_value();
    ctx.history = history.history_for(app, keys.paths, now);
    return ctx;
}

bool FrameInputs::changed_at(std::chrono::system_clock::time_point now) const {
    // Compared with != and not <, so a clock set back also brings a new frame.
    return app_changed || std::chrono::floor<std::chrono::seconds>(now) != second;
}

void FrameInputs::drawn(const DrawContext& ctx) {
    app_changed = false;
    // Takes the time the frame was drawn for, not a fresh reading: if the second turned during the
    // drawing, the next pass draws again.
    second = std::chrono::floor<std::chrono::seconds>(ctx.now);
}

std::chrono::milliseconds pass_wait(std::chrono::system_clock::time_point now,
                                    bool woken_by_messages) {
    const auto next_second =
        std::chrono::floor<std::chrono::seconds>(now) + std::chrono::seconds(1);
    // Rounded up: waking before the second would draw the old one and wait once more.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next_second - now);
    // At 7.2504 s past the minute the next second is 749.6 ms away, so the wait is 750 ms, or 50
    // ms without a wake event. Exactly on a second it is 1000 ms, never zero.
    return woken_by_messages ? wait : std::min(wait, EVENT_WAIT);
}

CompactionTimer::CompactionTimer(std::chrono::system_clock::time_point now)
    : next(std::chrono::floor<std::chrono::seconds>(now) + COMPACT_INTERVAL) {}

bool CompactionTimer::due(std::chrono::system_clock::time_point now) {
    // A clock set back by more than an interval would otherwise hold the compaction off.
    if (now < next && now >= next - COMPACT_INTERVAL) return false;
    // Counted from now and not from the missed time, so a long sleep of the machine leads to one
    // compaction instead of a run of them.
    next = std::chrono::floor<std::chrono::seconds>(now) + COMPACT_INTERVAL;
    return true;
}

}  // namespace hostlark
