/*
 * Runs Terminal sessions in child processes on a pseudo-terminal and checks from the parent what
 * they wrote and which terminal mode they left. In most tests the two sides move in lock step: the
 * child reports a line and blocks in wait_command(), the parent reads that line, inspects the
 * terminal, then sends the next command. Without that pause a look at output() or current_mode()
 * could fall before or after the step under test. output() keeps growing, so the tests cut off the
 * part they have already seen by its size. The child's nonzero return codes tell which step
 * failed.
 */
#include "term/terminal.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/console_pty.h"
#include "support/test_support.h"
#include "term/key_names.h"
#include "term/screen_model.h"

namespace hostlark::term {
namespace {

using hostlark::testing::ChildLink;
using hostlark::testing::is_raw;
using hostlark::testing::PtyChild;
using hostlark::testing::same_mode;

// These are private terminal modes, where a final h sets a mode and a final l resets it.
constexpr std::string_view ALT_ON = "\x1b[?1049h";
constexpr std::string_view ALT_OFF = "\x1b[?1049l";
constexpr std::string_view CURSOR_OFF = "\x1b[?25l";
constexpr std::string_view CURSOR_ON = "\x1b[?25h";
constexpr std::string_view MOUSE_ON = "\x1b[?1000h\x1b[?1006h";
// Switches off in the reverse order of MOUSE_ON, and a search for either string needs both halves
// side by side.
constexpr std::string_view MOUSE_OFF = "\x1b[?1006l\x1b[?1000l";
constexpr Rgb RED{200, 30, 30};

// True when `parts` occur in `text` in this order.
bool in_order(std::string_view text, std::initializer_list<std::string_view> parts) {
    std::size_t pos = 0;
    for (auto part : parts) {
        // Other bytes may stand between the parts. In "ab--cd" the parts "ab", "cd" are found, but
        // "cd", "ab" are not, since the second search starts behind "cd".
        pos = text.find(part, pos);
        if (pos == std::string_view::npos) return false;
        // Stepping over the whole match keeps parts from overlapping, so a part listed twice must
        // occur twice.
        pos += part.size();
    }
    return true;
}

int count(std::string_view text, std::string_view part) {
    int n = 0;
    // Moves on by one byte and not by the length of the part, so overlapping matches count: "aa"
    // is found twice in "aaa".
    for (auto pos = text.find(part); pos != std::string_view::npos; pos = text.find(part, pos + 1))
        ++n;
    return n;
}

// Spells out ESC so that a failure message shows the sequences and does not switch modes on the
// terminal the tests run in. Other control bytes pass through as they are.
std::string printable(std::string_view bytes) {
    std::string out;
    for (char c : bytes)
        out += c == '\x1b' ? std::string("\\e") : std::string(1, c);
    return out;
}

TEST(Terminal, OpenSetsTheModesAndRestoreGivesThemBack) {
    PtyChild child([](const ChildLink& link) {
        auto t = Terminal::open();
        if (!t) return 1;
        link.report("open " + std::to_string(t->area().width) + "x" +
                    std::to_string(t->area().height) + (t->cursor_hidden() ? " hidden" : ""));
        link.wait_command();
        if (!t->restore()) return 2;
        link.report(t->cursor_hidden() ? "restored hidden" : "restored");
        // Holds the child between restore() and the destructor, so that the parent's second
        // snapshot has only what restore() wrote.
        link.wait_command();
        return 0;  // the destructor finds nothing left to undo
    });
    ASSERT_TRUE(child.started());
    // 40x10 is the size the pseudo-terminal starts with; the screen models further down are built
    // with the same numbers.
    ASSERT_EQ(child.read_line(), "open 40x10 hidden");
    EXPECT_TRUE(is_raw(child.current_mode()));
    std::string opened = child.output();
    EXPECT_TRUE(in_order(opened, {ALT_ON, CURSOR_OFF})) << printable(opened);
    EXPECT_EQ(opened.find(ALT_OFF), std::string::npos);

    child.send("restore");
    ASSERT_EQ(child.read_line(), "restored");
    EXPECT_TRUE(same_mode(child.current_mode(), child.initial_mode()));
    std::string restored = child.output().substr(opened.size());
    EXPECT_TRUE(in_order(restored, {ALT_OFF, CURSOR_ON})) << printable(restored);

    child.send("exit");
    int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The lengths add up only if nothing was written after the second snapshot, which is how a
    // second restore by the destructor would show.
    EXPECT_EQ(child.output().size(), opened.size() + restored.size())
        << "wrote again after restore: " << printable(child.output());
}

TEST(Terminal, DestructorRestoresWhenRestoreWasNeverCalled) {
    PtyChild child([](const ChildLink& link) {
        {
            auto t = Terminal::open();
            if (!t) return 1;
            link.report("open");
            link.wait_command();
        }
        // Reported after the inner scope has ended but while the process still runs, so a restored
        // mode is the destructor's work and not a result of the process exiting.
        link.report("closed");
        link.wait_command();
        return 0;
    });
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.read_line(), "open");
    child.send("close");
    ASSERT_EQ(child.read_line(), "closed");
    EXPECT_TRUE(same_mode(child.current_mode(), child.initial_mode()));
    EXPECT_TRUE(in_order(child.output(), {ALT_ON, CURSOR_OFF, ALT_OFF, CURSOR_ON}))
        << printable(child.output());
    child.send("exit");
    child.wait();
}

// Mouse reports are one more mode to give back: by restore(), the destructor, a death and a
// stop, and never asked for when the setting is off.
TEST(Terminal, MouseReportsEndOnEveryWayOut) {
    enum class Exit { Restore, Destructor, Death, Stop };
    const std::pair<const char*, Exit> cases[] = {{"restore", Exit::Restore},
                                                  {"destructor", Exit::Destructor},
                                                  {"SIGTERM", Exit::Death},
                                                  {"SIGTSTP", Exit::Stop}};
    for (const auto& [name, how] : cases) {
        PtyChild child([how](const ChildLink& link) {
            {
                // The third argument asks for mouse reports; the last child of this test leaves it
                // out.
                auto t = Terminal::open(ColorDepth::TrueColor, {}, true);
                if (!t) return 1;
                link.report("open");
                link.wait_command();
                // Only the Restore case calls restore() itself. Destructor and Stop leave the
                // giving back to the end of this scope, and Death never gets here because the
                // signal arrives during the wait.
                if (how == Exit::Restore && !t->restore()) return 2;
            }
            link.report("closed");
            link.wait_command();
            return 0;
        });
        ASSERT_TRUE(child.started()) << name;
        ASSERT_EQ(child.read_line(), "open") << name;
        const std::string opened = child.output();
        EXPECT_TRUE(in_order(opened, {ALT_ON, CURSOR_OFF, MOUSE_ON})) << name << printable(opened);
        if (how == Exit::Death) {
            ::kill(child.pid(), SIGTERM);
            child.wait();
        } else if (how == Exit::Stop) {
            // The child may be in an orphaned process group, where the stop itself does not
            // happen; what it writes around it does either way.
            ::kill(child.pid(), SIGTSTP);
            ::usleep(50'000);
            ::kill(child.pid(), SIGCONT);
            // The first two parts belong to the stop and the last two to the continuation: the
            // shell gets its screen back without mouse reports, then the session takes both again.
            const std::string around = child.output().substr(opened.size());
            EXPECT_TRUE(in_order(around, {MOUSE_OFF, ALT_OFF, ALT_ON, MOUSE_ON}))
                << name << printable(around);
            child.send("close");
            ASSERT_EQ(child.read_line(), "closed") << name;
            child.send("exit");
            child.wait();
        } else {
            child.send("close");
            ASSERT_EQ(child.read_line(), "closed") << name;
            child.send("exit");
            child.wait();
        }
        const std::string after = child.output().substr(opened.size());
        EXPECT_TRUE(in_order(after, {MOUSE_OFF, ALT_OFF})) << name << printable(after);
    }

    PtyChild without([](const ChildLink& link) {
        auto t = Terminal::open();
        if (!t) return 1;
        link.report("open");
        link.wait_command();
        return 0;
    });
    ASSERT_TRUE(without.started());
    ASSERT_EQ(without.read_line(), "open");
    without.send("exit");
    without.wait();
    // The search text ends before the h or l, so it finds an attempt to switch the reports off as
    // well as one to switch them on.
    EXPECT_EQ(without.output().find("\x1b[?1000"), std::string::npos)
        << printable(without.output());
}

// Makes `fd` refuse every write (and every terminal request).
bool break_fd(int fd) {
    // Writing to a descriptor opened read-only fails with EBADF, the "Bad file descriptor" that
    // the restore test expects, and /dev/null is no terminal, so mode requests fail too. dup2
    // keeps the number of `fd`, so code using it notices nothing until its call fails.
    int unwritable = ::open("/dev/null", O_RDONLY);
    return unwritable >= 0 && ::dup2(unwritable, fd) == fd;
}

// These wrappers take no arguments so that they fit the `prepare` pointer of the cases below.
bool break_input() {
    return break_fd(STDIN_FILENO);
}
bool break_output() {
    return break_fd(STDOUT_FILENO);
}
// Leaves one free descriptor, as `ulimit -n` set too low does: too few for a pipe.
bool exhaust_descriptors() {
    // dup() returns the lowest unused number, so all numbers below it are taken. Closing it again
    // leaves exactly that one to hand out.
    const int lowest_free = ::dup(STDIN_FILENO);
    if (lowest_free < 0) return false;
    ::close(lowest_free);
    // The limit is one above the highest number allowed. If the lowest free number is 5, a limit
    // of 6 permits 5 and nothing higher, so a pipe, which needs two, fails with "Too many open
    // files". Descriptors already open keep working.
    const auto limit = static_cast<rlim_t>(lowest_free + 1);
    // Lowers the soft and the hard limit together. This runs in the child, so the test process
    // keeps its own limits.
    struct rlimit one_left {
        limit, limit
    };
    return ::setrlimit(RLIMIT_NOFILE, &one_left) == 0;
}

TEST(Terminal, OpenUndoesItsStepsWhenALaterOneFails) {
    struct Case {
        const char* name;
        // Runs in the child just before open(), to make one particular step fail.
        bool (*prepare)();
        const char* error;
    };
    const Case cases[] = {
        {"input is not a terminal", break_input, "failed: failed to enable raw mode: "},
        {"output refuses writes", break_output, "failed: failed to write to the terminal: "},
        {"no descriptors left", exhaust_descriptors,
         "failed: failed to watch the terminal size: Too many open files"},
    };
    for (const auto& c : cases) {
        PtyChild child([&c](const ChildLink& link) {
            if (!c.prepare()) return 1;
            auto t = Terminal::open();
            link.report(t ? "opened" : "failed: " + t.error().text);
            link.wait_command();
            return 0;
        });
        ASSERT_TRUE(child.started()) << c.name;
        std::string line = child.read_line();
        // Compares only the start, because the first two cases leave the system's own error text
        // after the colon open.
        EXPECT_TRUE(line.starts_with(c.error)) << c.name << ": " << line;
        // Checked while the child still lives: raw mode must not outlast the failed open.
        EXPECT_TRUE(same_mode(child.current_mode(), child.initial_mode())) << c.name;
        child.send("exit");
        child.wait();
        // With no descriptors left the output itself still works, so silence here means that the
        // size watch fails before open() has written anything to the screen.
        EXPECT_EQ(child.output(), "") << c.name;
    }
}

TEST(Terminal, RestoreStopsAtTheFirstErrorAndTheDestructorReportsTheCursor) {
    PtyChild child([](const ChildLink& link) {
        hostlark::testing::TempDir dir;
        auto log = dir / "stderr";
        // Standard error goes to a file because the destructor has no caller to return an error
        // to; what it prints is read back once the scope has closed.
        int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || ::dup2(err, STDERR_FILENO) != STDERR_FILENO) return 1;
        {
            auto t = Terminal::open();
            if (!t) return 2;
            // Breaks only the output, and only after open() has succeeded. The input is still the
            // terminal, so the mode can be put back even though the sequences cannot be written.
            if (!break_fd(STDOUT_FILENO)) return 3;
            auto r = t->restore();
            link.report(r ? "restored" : "error: " + r.error().text);
            // The flag must stay set after the failed write, since the destructor's later message
            // about the cursor depends on the session still knowing that it is hidden.
            link.report(t->cursor_hidden() ? "cursor hidden" : "cursor shown");
        }
        link.report("stderr: " + hostlark::testing::read_file(log));
        return 0;
    });
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.read_line(), "error: failed to write to the terminal: Bad file descriptor");
    EXPECT_EQ(child.read_line(), "cursor hidden");
    EXPECT_EQ(child.read_line(),
              "stderr: Failed to show the cursor: failed to write to the terminal: Bad file "
              "descriptor");
    // Raw mode was the first step and did succeed.
    EXPECT_TRUE(same_mode(child.current_mode(), child.initial_mode()));
    child.wait();
}

struct DeathCase {
    const char* name;
    bool uncaught_exception;  // else the parent sends `signal`
    // The signal the child must be seen to die of in either case. An uncaught exception ends in
    // std::terminate, which aborts by default, hence SIGABRT.
    int signal;
};

[[noreturn]] void throw_error() {
    throw std::runtime_error("boom");
}
// An exception that leaves a noexcept function calls std::terminate at once, so no handler further
// up the child's call chain can catch it and turn the death into an ordinary return.
[[noreturn]] void throw_uncaught() noexcept {
    throw_error();
}

TEST(Terminal, ADeathWhileOpenGivesTheTerminalBack) {
    const DeathCase cases[] = {
        {"SIGTERM", false, SIGTERM},
        {"SIGHUP", false, SIGHUP},
        {"uncaught exception", true, SIGABRT},
    };
    for (const auto& c : cases) {
        PtyChild child([&c](const ChildLink& link) {
            auto t = Terminal::open();
            if (!t) return 1;
            // Die in the middle of a frame: the restore must also end the synchronized update.
            link.report("open");
            link.wait_command();
            if (c.uncaught_exception) throw_uncaught();
            // pause() returns after a signal handler does, so it needs the loop to keep the child
            // from leaving the scope and restoring the ordinary way.
            while (true)
                ::pause();
        });
        ASSERT_TRUE(child.started()) << c.name;
        ASSERT_EQ(child.read_line(), "open") << c.name;
        ASSERT_TRUE(is_raw(child.current_mode())) << c.name;
        std::size_t opened = child.output().size();
        if (c.uncaught_exception)
            child.send("die");
        else
            ::kill(child.pid(), c.signal);
        int status = child.wait();
        // Restoring and then calling exit() would not pass: the parent must still see the original
        // signal as the cause of death.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
            << c.name << ": status " << status;
        EXPECT_TRUE(same_mode(child.current_mode(), child.initial_mode())) << c.name;
        std::string after = child.output().substr(opened);
        // The attributes are reset first, so that the shell does not go on in the colour of a
        // half-drawn frame.
        EXPECT_TRUE(in_order(after, {"\x1b[0m", ALT_OFF, CURSOR_ON}))
            << c.name << ": " << printable(after);
    }
}

// Draws one coloured text near the top and one plain text on the last row, which moves with the
// size: row 9 of 10, row 5 of 6. The area must be at least one row high, or the row wraps round to
// 65535.
void paint(Buffer& b, std::string_view text) {
    b.set_string(1, 1, text, fg(RED));
    b.set_string(0, static_cast<std::uint16_t>(b.area().height - 1), "end", {});
}

// Uses the same paint() as the child, so a difference can only come from the way through the
// terminal's bytes.
Buffer expected_frame(Rect area, std::string_view text) {
    Buffer b(area);
    paint(b, text);
    return b;
}

// `hostlark | head -c 300`: the output is a pipe whose reader goes away. Neither the reader
// leaving nor a SIGPIPE sent from outside may kill the program with the terminal raw; the
// write fails instead and the session gives the terminal back the ordinary way.
TEST(Terminal, AnOutputPipeThatClosesIsAWriteErrorNotADeath) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    PtyChild child([&out](const ChildLink& link) {
        // Only the output becomes the pipe; the input stays on the pseudo-terminal, where the
        // parent can still check the mode. Both original ends are closed afterwards, because a
        // read end left open in the child would keep its own writes from failing.
        if (::dup2(out[1], STDOUT_FILENO) != STDOUT_FILENO) return 1;
        ::close(out[0]);
        ::close(out[1]);
        // The destructor's complaint about the cursor is not what this test reads.
        int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet < 0 || ::dup2(quiet, STDERR_FILENO) != STDERR_FILENO) return 2;
        {
            auto t = Terminal::open();
            if (!t) return 3;
            link.report("open");
            link.wait_command();
            // Sent only after the command that follows the outside SIGPIPE, so this line proves
            // that the child outlived the signal.
            link.report("alive");
            link.wait_command();
            auto drawn = t->draw([](Buffer& b) { paint(b, "x"); });
            link.report(drawn ? "drawn" : drawn.error().text);
        }
        link.report("closed");
        link.wait_command();
        return 0;
    });
    ::close(out[1]);
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.read_line(), "open");
    ASSERT_TRUE(is_raw(child.current_mode()));

    ::kill(child.pid(), SIGPIPE);
    child.send("go");
    // A dead child would make the next command raise SIGPIPE in this process: stop at once.
    ASSERT_EQ(child.read_line(), "alive") << "a SIGPIPE from outside ended the program";

    ::close(out[0]);
    child.send("draw");
    // "Broken pipe" is the text of EPIPE, which a write returns only when SIGPIPE does not end the
    // process first.
    ASSERT_EQ(child.read_line(), "failed to write to the terminal: Broken pipe");
    // Comes after the session's scope has ended, so the mode compared next is the one the
    // destructor left.
    ASSERT_EQ(child.read_line(), "closed");
    EXPECT_TRUE(same_mode(child.current_mode(), child.initial_mode()));
    child.send("exit");
    int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(Terminal, DrawWritesChangesOnlyAndRedrawsAfterAResize) {
    PtyChild child([](const ChildLink& link) {
        auto t = Terminal::open();
        if (!t) return 1;
        auto draw = [&](std::string_view text) {
            return t->draw([text](Buffer& b) { paint(b, text); }).has_value();
        };
        if (!draw("hello") || !draw("hello") || !draw("help!")) return 2;
        link.report("drawn");
        // The resize event is left unread: drawing alone must notice the new size.
        link.wait_command();
        if (!draw("wide")) return 3;
        // The area is read after the draw, so it shows the size that draw() picked up by itself.
        link.report("drawn " + std::to_string(t->area().width) + "x" +
                    std::to_string(t->area().height));
        link.wait_command();
        return t->restore() ? 0 : 4;
    });
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.read_line(), "drawn");
    std::string frames = child.output();
    // Three draws: one full frame, one that changed nothing and wrote nothing, and one that
    // wrote only its change, reusing the pen the first left behind.
    EXPECT_EQ(count(frames, "\x1b[2J"), 1) << printable(frames);
    // "hello" and "help!" differ from the fourth letter on. The text starts at column 1 of row 1,
    // so that letter is at column 4, and the sequence counts from one: row 2, column 5. The first
    // frame ended with the plain "end", so red has to be set again before "p!".
    EXPECT_TRUE(frames.ends_with("\x1b[2;5H\x1b[38;2;200;30;30mp!")) << printable(frames);
    ScreenModel model(Rect{0, 0, 40, 10});
    model.apply(frames);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(model.errors.empty()) << model.errors.front();
    EXPECT_EQ(model.mismatch(expected_frame(Rect{0, 0, 40, 10}, "help!")), "");
    EXPECT_EQ(model.alternate_screen, true);
    EXPECT_EQ(model.cursor_visible, false);

    child.resize(30, 6);
    child.send("draw");
    EXPECT_EQ(child.read_line(), "drawn 30x6");
    std::string resized = child.output().substr(frames.size());
    // Whatever the old screen held, the new frame clears it and draws itself whole.
    ScreenModel fresh(Rect{0, 0, 30, 6});
    // Filling the model with '#' makes a cell that the new frame neither clears nor draws show up
    // as a mismatch.
    for (std::uint16_t row = 0; row < 6; ++row)
        fresh.screen.set_string(0, row, std::string(30, '#'), {});
    // This model has not seen the earlier frames, so the state they ended in is set by hand.
    fresh.synchronized = false;
    fresh.apply(resized);
    EXPECT_TRUE(fresh.errors.empty()) << fresh.errors.front();
    EXPECT_EQ(fresh.mismatch(expected_frame(Rect{0, 0, 30, 6}, "wide")), "");
    child.send("exit");
    int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The writer's knowledge of the pen must move with the session: the second frame writes plain
// cells right after red ones and must reset the colour it left behind.
TEST(Terminal, AMovedSessionKeepsWhatItKnowsOfThePen) {
    // Over a red "hello" this keeps "hel" as it is and changes only the last two cells, to a plain
    // "p!". A writer that had forgotten the red pen would send them without a reset, and the model
    // would show them in red.
    auto second_frame = [](Buffer& b) {
        b.set_string(1, 1, "hel", fg(RED));
        b.set_string(4, 1, "p!", {});
    };
    PtyChild child([&](const ChildLink& link) {
        auto opened = Terminal::open();
        if (!opened) return 1;
        if (!opened->draw([](Buffer& b) { b.set_string(1, 1, "hello", fg(RED)); })) return 2;
        // `opened` stays in scope as a moved-from session and is destroyed after `moved`.
        Terminal moved(std::move(*opened));
        if (!moved.draw(second_frame)) return 3;
        link.report("drawn");
        link.wait_command();
        return moved.restore() ? 0 : 4;
    });
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.read_line(), "drawn");
    ScreenModel model(Rect{0, 0, 40, 10});
    model.apply(child.output());
    EXPECT_TRUE(model.errors.empty()) << model.errors.front();
    Buffer expected(Rect{0, 0, 40, 10});
    second_frame(expected);
    EXPECT_EQ(model.mismatch(expected), "") << printable(child.output());
    child.send("exit");
    int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(Terminal, EventsComeOneAtATimeInOrder) {
    PtyChild child([](const ChildLink& link) {
        auto t = Terminal::open();
        if (!t) return 1;
        auto none = t->next_event(std::chrono::milliseconds(20));
        // The result has three outcomes: an error, success without an event, and success with one,
        // which is why it is dereferenced twice to reach the event.
        link.report(!none ? "error" : *none ? describe(**none) : "none");
        // A raised wake event ends the wait with no event.
        auto wake = platform::create_wake_event();
        if (!wake) return 3;
        // Raised before the wait, because once next_event() blocks nothing else in this child
        // could raise it.
        platform::raise_wake_event(**wake);
        auto woken = t->next_event(std::chrono::seconds(30), wake->get());
        link.report(!woken ? "error" : *woken ? describe(**woken) : "woken");
        // The parent types only after this line; an earlier key could be taken by one of the two
        // waits above.
        link.report("ready");
        while (true) {
            auto event = t->next_event(std::chrono::seconds(5));
            if (!event) {
                link.report("error " + event.error().text);
                return 2;
            }
            // Five quiet seconds are no failure: the loop just waits again until q arrives.
            if (!*event) continue;
            std::string name = describe(**event);
            link.report(name);
            if (name == "Char(q)") return 0;
        }
    });
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.read_line(), "none");
    EXPECT_EQ(child.read_line(), "woken");
    ASSERT_EQ(child.read_line(), "ready");

    // Several keys in one read all arrive, one per call.
    child.type("a\x1b[Ab\x03");
    EXPECT_EQ(child.read_line(), "Char(a)");
    EXPECT_EQ(child.read_line(), "Up");
    EXPECT_EQ(child.read_line(), "Char(b)");
    EXPECT_EQ(child.read_line(), "Char(c)+C");
    // A lone ESC is Esc once the short wait has passed.
    child.type("\x1b");
    // Must be read before more is typed, or the ESC could join the following bytes into a
    // sequence.
    EXPECT_EQ(child.read_line(), "Esc");
    // The 5 is one plus 4 for Ctrl, and B is the Down key.
    child.type("\x1b[1;5B");
    EXPECT_EQ(child.read_line(), "Down+C");
    child.resize(50, 20);
    EXPECT_EQ(child.read_line(), "Resize");
    // The first five bytes form a complete sequence that gives no event, so the next name reported
    // must be the q, with no stray characters before it.
    child.type("\x1b[99~q");
    EXPECT_EQ(child.read_line(), "Char(q)");
    int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace hostlark::term
