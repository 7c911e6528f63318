#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/app.h"
#include "app/keys.h"
#include "monitor/host_state.h"
#include "monitor/uptime_log.h"
#include "monitor/worker.h"
#include "platform/result.h"
#include "term/buffer.h"
#include "term/event.h"
#include "ui/draw.h"

namespace hostlark {

inline constexpr std::chrono::milliseconds EVENT_WAIT{50};

struct LoopHandles {
    KeyContext& keys;
    UiReceiver& receiver;
    StopFlag stop_flag;
};

// The event step of a pass: an Esc closes an open update dialog and goes no further; other
// presses reach the mode's handler. Returns true when the user asked to quit.
bool handle_event(App& app, const term::Event& event, KeyContext& keys);

// Applies one background message. Returns true for a finished update, which ends the program.
bool apply_message(App& app, UiMessage message, const std::filesystem::path& log_path);

DrawContext draw_context(const KeyContext& keys);

// The main loop over any terminal that can draw a frame and wait for one event (the real one,
// or a stand-in in tests). It returns when the user quits, when a finished update asks the
// program to end, or with the terminal's error.
template <class Terminal>
Result<void> run_main_loop(Terminal& terminal, App& app, LoopHandles& h) {
    unsigned passes = 0;
    auto draw = [&] {
        DrawContext ctx = draw_context(h.keys);
        return terminal.draw([&](term::Buffer& frame) { draw_screen(frame, app, ctx); });
    };
    for (;;) {
        if (auto drawn = draw(); !drawn) return drawn.error();

        auto event = terminal.next_event(EVENT_WAIT);
        if (!event) return event.error();
        if (*event && handle_event(app, **event, h.keys)) {
            h.stop_flag->store(true, std::memory_order_relaxed);
            return success();
        }

        while (auto message = h.receiver.try_recv()) {
            if (apply_message(app, std::move(*message), h.keys.paths.uptime_log_path)) {
                (void)draw();  // the last frame shows the finished update; its error is moot
                return success();
            }
        }

        if (++passes == COMPACT_EVERY_PASSES) {
            passes = 0;
            compact_log(h.keys.paths.uptime_log_path, app.host_states);
        }
    }
}

}  // namespace hostlark
