/*
 * Switches the console to raw mode and the alternate screen, draws frames as differences and turns
 * input into queued events. A flag for each mode records what was switched on, and the undo in
 * open and the destructor go by them. A frame is rendered into next_ and compared with previous_,
 * and the two swap once the bytes are written. Resizes, failed writes and some palette changes set
 * full_redraw_, which the next draw reads. read_keys adds decoded input to events_, and next_event
 * hands out the oldest entry.
 */
#include "term/terminal.h"

#include <utility>

#include "platform/console.h"
#include "term/diff.h"

namespace hostlark::term {
namespace {

namespace platform = hostlark::platform;

constexpr std::string_view ENTER_ALTERNATE_SCREEN = "\x1b[?1049h";
// The colours are reset first, so that the last frame's pen does not carry over to the normal
// screen.
constexpr std::string_view LEAVE_ALTERNATE_SCREEN = "\x1b[0m\x1b[?1049l";
constexpr std::string_view HIDE_CURSOR = "\x1b[?25l";
constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";
// Clicks and the wheel reported (1000) in the SGR form (1006), which has no limit on the
// column and tells which button was released.
constexpr std::string_view MOUSE_ON = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view MOUSE_OFF = "\x1b[?1006l\x1b[?1000l";
// For a death in the middle of a frame: end the synchronized update, reset the colours, then
// undo the screen modes.
constexpr std::string_view EMERGENCY_BYTES = "\x1b[?2026l\x1b[0m\x1b[?1049l\x1b[?25h";
constexpr std::string_view EMERGENCY_BYTES_MOUSE =
    "\x1b[?2026l\x1b[0m\x1b[?1006l\x1b[?1000l\x1b[?1049l\x1b[?25h";
// After a stop and a continue: back to the alternate screen with the cursor hidden.
constexpr std::string_view RESUME_BYTES = "\x1b[?1049h\x1b[?25l";
constexpr std::string_view RESUME_BYTES_MOUSE = "\x1b[?1049h\x1b[?25l\x1b[?1000h\x1b[?1006h";
// Long enough for the rest of an escape sequence that a terminal sent in one piece, short
// enough that a lone Esc does not feel late.
constexpr std::chrono::milliseconds ESCAPE_WAIT{25};

}  // namespace

platform::Result<Terminal> Terminal::open(ColorDepth depth, Palette palette, bool mouse) {
    Terminal t;
    t.colours_ = ColourMap(depth, std::move(palette));
    if (auto raw = platform::enable_raw_mode(mouse); !raw) {
        // Keeps the destructor of `t` from undoing anything, as nothing has been switched yet.
        t.active_ = false;
        return platform::fail(raw.error());
    }
    t.raw_mode_ = true;
    // Armed before the first screen mode is switched, so that a death during the steps below is
    // covered too.
    if (auto armed =
            platform::arm_emergency_restore(mouse ? EMERGENCY_BYTES_MOUSE : EMERGENCY_BYTES,
                                            mouse ? RESUME_BYTES_MOUSE : RESUME_BYTES);
        !armed) {
        (void)platform::disable_raw_mode();
        t.active_ = false;
        return platform::fail(armed.error());
    }

    // Undoes just the steps whose flags are set, then clears active_ so that the destructor of `t`
    // does not undo them a second time.
    auto give_up = [&t](const platform::Error& error) -> platform::Result<Terminal> {
        // Undo quietly: the start-up error is the one worth reporting.
        if (t.raw_mode_) (void)platform::disable_raw_mode();
        if (t.mouse_) (void)platform::write_console(MOUSE_OFF);
        if (t.alternate_screen_) (void)platform::write_console(LEAVE_ALTERNATE_SCREEN);
        if (t.cursor_hidden_) (void)platform::write_console(SHOW_CURSOR);
        platform::disarm_emergency_restore();
        t.active_ = false;
        return platform::fail(error);
    };

    // Each flag is set before its write: a write that fails halfway may still have switched.
    t.alternate_screen_ = true;
    if (auto r = platform::write_console(ENTER_ALTERNATE_SCREEN); !r) return give_up(r.error());
    t.cursor_hidden_ = true;
    if (auto r = platform::write_console(HIDE_CURSOR); !r) return give_up(r.error());
    if (mouse) {
        t.mouse_ = true;
        if (auto r = platform::write_console(MOUSE_ON); !r) return give_up(r.error());
    }
    // Gives previous_ the console's size, so area() is right even before the first frame.
    if (auto r = t.autoresize(); !r) return give_up(r.error());
    return platform::Result<Terminal>(std::move(t));
}

// Takes over the duty to restore the console: the source's active_ becomes false, so its
// destructor does nothing. Without that, the temporary left behind by open would end raw mode and
// the alternate screen under the live object.
Terminal::Terminal(Terminal&& other) noexcept
    : active_(std::exchange(other.active_, false)),
      raw_mode_(other.raw_mode_),
      alternate_screen_(other.alternate_screen_),
      cursor_hidden_(other.cursor_hidden_),
      mouse_(other.mouse_),
      full_redraw_(other.full_redraw_),
      writer_state_(other.writer_state_),
      colours_(std::move(other.colours_)),
      previous_(std::move(other.previous_)),
      next_(std::move(other.next_)),
      decoder_(std::move(other.decoder_)),
      events_(std::move(other.events_)) {}

// A failed step does not stop the later ones, since each gives back something different. After a
// full restore() the flags are clear and only the disarming is repeated.
Terminal::~Terminal() {
    if (!active_) return;
    if (raw_mode_) (void)platform::disable_raw_mode();
    if (mouse_) (void)platform::write_console(MOUSE_OFF);
    if (alternate_screen_) (void)platform::write_console(LEAVE_ALTERNATE_SCREEN);
    if (cursor_hidden_) {
        if (auto shown = platform::write_console(SHOW_CURSOR); !shown)
            (void)platform::write_error_line("Failed to show the cursor: " + shown.error().text);
    }
    platform::disarm_emergency_restore();
}

// Each flag is cleared only once its step has succeeded. After an error the destructor therefore
// tries the failed step and the remaining ones again, and the emergency restore stays armed until
// then.
platform::Result<void> Terminal::restore() {
    if (auto r = platform::disable_raw_mode(); !r) return r;
    raw_mode_ = false;
    if (mouse_) {
        if (auto r = platform::write_console(MOUSE_OFF); !r) return r;
        mouse_ = false;
    }
    if (auto r = platform::write_console(LEAVE_ALTERNATE_SCREEN); !r) return r;
    alternate_screen_ = false;
    if (auto r = platform::write_console(SHOW_CURSOR); !r) return r;
    cursor_hidden_ = false;
    platform::disarm_emergency_restore();
    return {};
}

platform::Result<void> Terminal::autoresize() {
    auto size = platform::console_size();
    if (!size) return platform::fail(size.error());
    Rect area{0, 0, size->cols, size->rows};
    // previous_ stands for what the screen shows, and after a change of size it no longer does,
    // hence the full redraw. next_ follows in draw.
    if (area != previous_.area()) {
        previous_.resize(area);
        full_redraw_ = true;
    }
    return {};
}

platform::Result<void> Terminal::draw(const std::function<void(Buffer&)>& render) {
    if (auto r = autoresize(); !r) return r;
    // next_ holds the frame before last after the swap below, so it must be cleared or old cells
    // would show wherever `render` draws nothing.
    if (next_.area() == previous_.area())
        next_.reset();
    else
        next_.resize(previous_.area());
    render(next_);
    std::string bytes = diff_frames(previous_, next_, full_redraw_, writer_state_, colours_);
    if (!bytes.empty()) {
        if (auto r = platform::write_console(bytes); !r) {
            // Part of the frame may be on screen: only a full redraw is sure to fix it.
            full_redraw_ = true;
            return r;
        }
    }
    // Swapped only after a successful write, so previous_ never takes on a frame that failed to go
    // out. The old buffer is reused for the next frame.
    std::swap(previous_, next_);
    full_redraw_ = false;
    return {};
}

platform::Result<void> Terminal::draw(const std::function<void(Buffer&)>& render,
                                      const Palette& palette) {
    // Passing the same palette with every frame costs no redraw.
    if (palette != colours_.palette()) {
        const ColorDepth depth = colours_.depth();
        colours_ = ColourMap(depth, palette);
        // The pen the writer remembers may now be sent differently; 24-bit colour does not go
        // by the palette.
        if (depth != ColorDepth::TrueColor) full_redraw_ = true;
    }
    return draw(render);
}

// Waits only when the queue is empty, so events decoded together come out one per call, in order,
// before the console is asked again.
platform::Result<std::optional<Event>> Terminal::next_event(std::chrono::milliseconds timeout,
                                                            platform::WakeEventObject* wake) {
    if (events_.empty()) {
        auto waited = platform::wait_console_input(timeout, wake);
        if (!waited) return platform::fail(waited.error());
        switch (*waited) {
            case platform::InputWait::Timeout:
            case platform::InputWait::Woken:
                break;
            case platform::InputWait::Resized:
                // Set here as well as in autoresize, which compares sizes only when a frame is
                // drawn: going from 80 columns to 100 and back to 80 in between would look like no
                // change there.
                full_redraw_ = true;
                events_.push_back(ResizeEvent{});
                break;
            case platform::InputWait::Ready:
                if (auto r = read_keys(); !r) return platform::fail(r.error());
                break;
            case platform::InputWait::Quit:
                events_.push_back(QuitEvent{});
                break;
        }
    }
    // Also reached after input was read, when the bytes decoded to no event.
    if (events_.empty()) return std::optional<Event>{};
    Event event = std::move(events_.front());
    events_.pop_front();
    return std::optional<Event>(std::move(event));
}

// Reads what is there, then waits briefly while the decoder holds an unfinished sequence. Events
// go into the queue as they are decoded, so those found before an error are still there for the
// next call.
platform::Result<void> Terminal::read_keys() {
    auto queue = [this](std::vector<Event> events) {
        for (auto& e : events)
            events_.push_back(std::move(e));
    };
    auto bytes = platform::read_console_input();
    if (!bytes) return platform::fail(bytes.error());
    queue(decoder_.feed(*bytes));

    bool resized = false;
    bool quit = false;
    // One deadline for the whole sequence, not one per read: if a byte arrives after 10 ms, about
    // 15 ms remain for the rest.
    auto deadline = std::chrono::steady_clock::now() + ESCAPE_WAIT;
    while (decoder_.waiting()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The cast drops fractions, so less than a whole millisecond left also ends the wait.
        if (left.count() <= 0) break;
        auto waited = platform::wait_console_input(left);
        if (!waited) return platform::fail(waited.error());
        if (*waited == platform::InputWait::Timeout) break;
        // Remembered rather than queued at once, so that the resize does not come before the key
        // still being decoded.
        if (*waited == platform::InputWait::Resized) {
            resized = true;
            continue;
        }
        if (*waited == platform::InputWait::Quit) {
            quit = true;
            break;
        }
        auto more = platform::read_console_input();
        if (!more) return platform::fail(more.error());
        queue(decoder_.feed(*more));
    }
    // Time is up or the program is to quit, so the decoder must settle what it holds: a lone Esc
    // becomes a key here instead of waiting for the next input.
    if (decoder_.waiting()) queue(decoder_.flush());
    if (resized) {
        full_redraw_ = true;
        events_.push_back(ResizeEvent{});
    }
    // Queued last, so that keys typed before the quit are delivered first.
    if (quit) events_.push_back(QuitEvent{});
    return {};
}

// Goes past previous_ and writer_state_, so the bytes must leave cells, cursor position and
// colours as they are; the next frame's difference is worked out from those.
platform::Result<void> Terminal::write_notice(std::string_view bytes) {
    return platform::write_console(bytes);
}

}  // namespace hostlark::term
