#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

#include "platform/result.h"
#include "platform/wake_event.h"
#include "term/buffer.h"
#include "term/diff.h"
#include "term/event.h"
#include "term/input_decoder.h"
#include "term/pen.h"

namespace hostlark::term {

// The program's hold on the console: raw mode, the alternate screen and a hidden cursor, plus
// the last frame written so that the next one writes only what changed. Whatever it set is
// given back by restore(), by the destructor on any other exit path, and by the emergency
// restore if the process dies of a signal or an uncaught exception.
class Terminal {
  public:
    // Raw mode, then the alternate screen, then the hidden cursor, then mouse reports when
    // `mouse` asks for them, then the size. When a step fails, the steps already done are undone
    // and the failure is returned. Frames are sent at `depth` for as long as the program runs,
    // in `palette` until a frame brings another.
    static platform::Result<Terminal> open(ColorDepth depth = ColorDepth::TrueColor,
                                           Palette palette = {}, bool mouse = false);

    Terminal(Terminal&& other) noexcept;
    Terminal& operator=(Terminal&&) = delete;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    ~Terminal();

    // Leaves raw mode, ends mouse reports, leaves the alternate screen, shows the cursor; stops
    // at the first error.
    platform::Result<void> restore();

    // Writes bytes that draw nothing (a bell, a desktop notice's control sequence) as they are,
    // between frames.
    platform::Result<void> write_notice(std::string_view bytes);

    // Adapts to the console's current size (a new size makes the next frame a full redraw).
    platform::Result<void> autoresize();

    // Renders a frame from blank cells over the whole screen and writes what changed since the
    // previous one; nothing at all when nothing changed.
    platform::Result<void> draw(const std::function<void(Buffer&)>& render);
    // The same in `palette`, the one of the theme the frame is drawn in. Below 24-bit colour,
    // another theme's palette makes the frame a full redraw: what the terminal holds was sent
    // in the old one.
    platform::Result<void> draw(const std::function<void(Buffer&)>& render, const Palette& palette);

    ColorDepth color_depth() const { return colours_.depth(); }
    // One event: a queued one at once, else waits at most `timeout` for input or for `wake`
    // to be raised (which it lowers). Nothing when the wait ran out, the wake event ended it,
    // or the bytes held no key or mouse report.
    platform::Result<std::optional<Event>> next_event(std::chrono::milliseconds timeout,
                                                      platform::WakeEventObject* wake = nullptr);

    Rect area() const { return previous_.area(); }
    bool cursor_hidden() const { return cursor_hidden_; }

  private:
    Terminal() = default;
    platform::Result<void> read_keys();

    bool active_ = true;
    bool raw_mode_ = false;
    bool alternate_screen_ = false;
    bool cursor_hidden_ = false;
    bool mouse_ = false;
    bool full_redraw_ = true;
    WriterState writer_state_;
    ColourMap colours_;
    Buffer previous_;
    Buffer next_;
    InputDecoder decoder_;
    std::deque<Event> events_;
};

}  // namespace hostlark::term
