#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "alerts/channels.h"
#include "app/history_source.h"
#include "app/keys.h"
#include "app/metrics_export.h"
#include "app/mouse.h"
#include "app/outage_source.h"
#include "app/rollup_keeping.h"
#include "model/app.h"
#include "monitor/host_state.h"
#include "monitor/uptime_log.h"
#include "monitor/worker.h"
#include "platform/result.h"
#include "platform/wake_event.h"
#include "term/buffer.h"
#include "term/event.h"
#include "ui/draw.h"
#include "ui/theme.h"

namespace hostlark {

// The longest wait of a pass when the channel has no wake event, so that messages are seen
// by looking for them.
inline constexpr std::chrono::milliseconds EVENT_WAIT{50};

using WallClockNow = std::function<std::chrono::system_clock::time_point()>;

struct LoopHandles {
    KeyContext& keys;
    UiReceiver& receiver;
    StopFlag stop_flag;
    WallClockNow now = [] { return std::chrono::system_clock::now(); };
    // How the terminal is asked to show an alert's desktop notice.
    alerts::TerminalNoticeForm notice_form = alerts::TerminalNoticeForm::Osc9;
    // Where the counters go after each round of outcomes; none in tests of the loop alone.
    MetricsExport* metrics = nullptr;
};

// The event step of a pass: an Esc closes an open update dialog and goes no further; other
// presses reach the mode's handler. Returns true when the user asked to quit, by a key or
// through the console (a QuitEvent).
bool handle_event(App& app, const term::Event& event, KeyContext& keys);

// Applies one background message. A probe outcome counts only while the schedule still has
// the host with the settings it was probed for; a confirmed change it brings goes to the
// alerting. Returns true for a finished update, which ends the program.
bool apply_message(App& app, UiMessage message, KeyContext& keys, MetricsExport* metrics = nullptr);

DrawContext draw_context(const App& app, const KeyContext& keys, HistorySource& history,
                         std::chrono::system_clock::time_point now);

// A frame is a pure function of App and its DrawContext, and App changes only through events,
// messages and the compaction. So a pass where none of those happened and the clock shows the
// same second would draw exactly the frame on screen: it skips the drawing. Portable mode and
// the uptime log are asked afresh for every frame drawn, so a marker file or a changed log
// shows at the latest with the next second.
struct FrameInputs {
    bool app_changed = true;
    std::chrono::system_clock::time_point second;

    bool changed_at(std::chrono::system_clock::time_point now) const;
    void drawn(const DrawContext& ctx);
};

// How long a pass may wait for input or a message at `now`: until the clock shows the next
// second, and, when no wake event tells of messages, EVENT_WAIT at most.
std::chrono::milliseconds pass_wait(std::chrono::system_clock::time_point now,
                                    bool woken_by_messages);

// The uptime log is compacted about every COMPACT_INTERVAL. The times fall on whole seconds,
// so a compaction shares the wake-up of the clock's tick instead of having its own.
struct CompactionTimer {
    std::chrono::system_clock::time_point next;

    explicit CompactionTimer(std::chrono::system_clock::time_point now);
    // True once a compaction is due at `now`, which then sets the next one.
    bool due(std::chrono::system_clock::time_point now);
};

// The main loop over any terminal that can draw a frame and wait for one event (the real one,
// or a stand-in in tests). Each pass draws what can have changed, then sleeps until a key, a
// resize, a message (the channel's wake event) or the next second of the clock, handles what
// came, and compacts the log when it is due. It returns when the user quits, when a finished
// update asks the program to end, or with the terminal's error.
template <class Terminal>
platform::Result<void> run_main_loop(Terminal& terminal, App& app, LoopHandles& h) {
    FrameInputs inputs;
    CompactionTimer compaction(h.now());
    HistorySource history;
    platform::WakeEventObject* wake = h.receiver.wake_event();
    // Clicks go by the frame on screen, which is the last one drawn.
    std::vector<Hotspot> hotspots;
    ClickMemory clicks;
    // The palette goes with each frame: the theme can change between any two.
    auto draw = [&](const DrawContext& ctx) {
        return terminal.draw(
            [&](term::Buffer& frame) {
                FrameResult result = draw_screen(frame, app, ctx);
                app.table_offset = result.table_offset;
                app.table_page = result.table_page;
                if (auto* help = std::get_if<mode::Help>(&app.mode))
                    help->scroll = result.help_scroll;
                if (auto* events = std::get_if<mode::Events>(&app.mode))
                    events->scroll = result.help_scroll;
                if (auto* outages = std::get_if<mode::Outages>(&app.mode))
                    outages->scroll = result.help_scroll;
                hotspots = std::move(result.hotspots);
            },
            terminal_palette(app.theme()));
    };
    OutageSource outages;
    for (;;) {
        if (outages.refresh(app, h.keys.paths, h.now())) inputs.app_changed = true;
        if (auto now = h.now(); inputs.changed_at(now)) {
            DrawContext ctx = draw_context(app, h.keys, history, now);
            if (auto drawn = draw(ctx); !drawn) return platform::fail(drawn.error());
            inputs.drawn(ctx);
        }

        auto event = terminal.next_event(pass_wait(h.now(), wake != nullptr), wake);
        if (!event) return platform::fail(event.error());
        if (*event) {
            inputs.app_changed = true;  // a resize too: the next frame is drawn at the new size
            if (h.metrics) h.metrics->changed = true;
            const auto* mouse = std::get_if<term::MouseEvent>(&**event);
            if (mouse ? handle_mouse(app, *mouse, hotspots, clicks, h.now(), h.keys)
                      : handle_event(app, **event, h.keys)) {
                stop_probe_worker(h.stop_flag, h.keys.schedule);
                return {};
            }
        }

        while (auto message = h.receiver.try_recv()) {
            inputs.app_changed = true;
            if (h.metrics) h.metrics->changed = true;
            if (apply_message(app, std::move(*message), h.keys, h.metrics)) {
                // The last frame shows the finished update; its error is moot.
                (void)draw(draw_context(app, h.keys, history, h.now()));
                return {};
            }
        }
        // After the keys too: an edit, a delete or an import changes the hosts it names.
        if (h.metrics && publish_metrics(*h.metrics, app)) inputs.app_changed = true;
        // A terminal that cannot take a notice still shows the change in the table.
        for (const msg::TerminalNotice& notice : app.terminal_notices)
            (void)terminal.write_notice(
                alerts::terminal_notice_bytes(notice.title, notice.body, h.notice_form));
        app.terminal_notices.clear();

        if (compaction.due(h.now())) {
            if (compact_log(h.keys.paths.uptime_log_path, app.host_states, app.log_tally,
                            log_bounds(app.config.log_keep_rows)))
                inputs.app_changed = true;
            if (keep_rollups(app, h.keys.paths, h.now())) inputs.app_changed = true;
        }
    }
}

}  // namespace hostlark
