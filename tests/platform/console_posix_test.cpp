/*
 * Exercises the console functions on a real terminal: each test starts a child on a
 * pseudo-terminal, and the parent plays the user, typing, resizing, hanging up or sending signals.
 * The two run in step, so the order of report() calls in the child must match the order of
 * read_line() calls in the parent. Reports travel apart from the terminal's output, which the
 * parent compares on its own. A child that gives up early returns a non-zero number that tells
 * which step failed.
 */
#include "platform/console.h"
#include "platform/thread.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/channel.h"
#include "platform/console_pty.h"

namespace hostlark::platform {
namespace {

using hostlark::testing::ChildLink;
using hostlark::testing::is_raw;
using hostlark::testing::PtyChild;
using hostlark::testing::same_mode;

// Turns a wait's outcome into a line the child can report, with the error's text included, so that
// a mismatch in the parent shows the reason. The switch has no default, which lets the compiler
// warn about a value that is not handled.
std::string wait_name(const platform::Result<InputWait>& w) {
    if (!w) return "error: " + w.error().text;
    switch (*w) {
        case InputWait::Ready:
            return "Ready";
        case InputWait::Resized:
            return "Resized";
        case InputWait::Woken:
            return "Woken";
        case InputWait::Timeout:
            return "Timeout";
        case InputWait::Quit:
            return "Quit";
    }
    return "?";
}

std::string hex(std::string_view bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    // The byte must be unsigned: where char is signed, 0xC3 would be negative and b >> 4 would
    // index before the table. As 195 it gives 12 and 3, hence "c3".
    for (unsigned char b : bytes) {
        out += DIGITS[b >> 4];
        out += DIGITS[b & 15];
    }
    return out;
}

TEST(Console, RawModeIsSwitchedOnAndGivenBack) {
    // The child stops in wait_command() after each change, so the parent can inspect the
    // terminal's mode while nothing alters it.
    PtyChild child([](const ChildLink& link) {
        if (!enable_raw_mode()) return 1;
        link.report("raw");
        link.wait_command();
        if (!disable_raw_mode()) return 2;
        link.report("cooked");
        link.wait_command();
        // Twice is harmless: nothing is saved over the original.
        if (!disable_raw_mode()) return 3;
        return 0;
    });
    ASSERT_TRUE(child.started());
    // If the terminal started out raw, the checks below would pass without any switch.
    ASSERT_FALSE(is_raw(child.initial_mode()));
    ASSERT_EQ(child.read_line(), "raw");
    EXPECT_TRUE(is_raw(child.current_mode()));
    child.send("go");
    ASSERT_EQ(child.read_line(), "cooked");
    EXPECT_TRUE(same_mode(child.current_mode(), child.initial_mode()));
    child.send("go");
    int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(Console, InputWaitsReadsAndSeesResizes) {
    PtyChild child([](const ChildLink& link) {
        if (!enable_raw_mode()) return 1;
        link.report(wait_name(wait_console_input(std::chrono::milliseconds(30))));
        // Nothing has been typed, so the read must return at once with an empty string, neither
        // blocking nor failing.
        auto empty = read_console_input();
        link.report(empty ? "read " + hex(*empty) : "error");
        link.report("type");
        link.report(wait_name(wait_console_input(std::chrono::seconds(5))));
        std::string bytes;
        // Ctrl+C must arrive as a byte, not as SIGINT.
        while (bytes.size() < 7) {
            // Any other outcome ends the loop, so a lost byte shows up as a shorter hex string and
            // not as a child that hangs.
            if (wait_name(wait_console_input(std::chrono::seconds(5))) != "Ready") break;
            auto more = read_console_input();
            if (!more) break;
            bytes += *more;
        }
        link.report("read " + hex(bytes));
        link.report("resize");
        // The parent resizes as soon as it has read "resize", perhaps before this wait has begun.
        // The change must be seen in either case.
        link.report(wait_name(wait_console_input(std::chrono::seconds(5))));
        auto size = console_size();
        link.report(size ? std::to_string(size->cols) + "x" + std::to_string(size->rows) : "error");
        return 0;
    });
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.read_line(), "Timeout");
    EXPECT_EQ(child.read_line(), "read ");
    ASSERT_EQ(child.read_line(), "type");
    // Six bytes: a letter, Ctrl+C, the three bytes of the up arrow and the first half of é. The
    // second half follows once the child has reported Ready, so a character may be split between
    // two reads and its bytes must still pass through unchanged.
    child.type("a\x03\x1b[A\xC3");
    EXPECT_EQ(child.read_line(), "Ready");
    child.type("\xA9");
    EXPECT_EQ(child.read_line(), "read 61031b5b41c3a9");
    ASSERT_EQ(child.read_line(), "resize");
    child.resize(100, 30);
    EXPECT_EQ(child.read_line(), "Resized");
    EXPECT_EQ(child.read_line(), "100x30");
    int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(Console, AWakeEventEndsTheWaitAndTheWaitLowersIt) {
    PtyChild child([](const ChildLink& link) {
        using namespace std::chrono_literals;
        if (!enable_raw_mode()) return 1;
        auto [sender, receiver] = platform::Channel<int>::make();
        WakeEventObject* wake = receiver.wake_event();
        if (!wake) return 2;
        // Nothing has been sent, so the event must be down from the start.
        link.report(wait_name(wait_console_input(30ms, wake)));
        // A message sent from another thread while the wait sleeps ends it.
        std::thread sending([&sender] {
            // Gives the main thread time to fall asleep in the wait, so that the event has to end
            // a wait already in progress.
            std::this_thread::sleep_for(100ms);
            sender.send(7);
        });
        link.report(wait_name(wait_console_input(30s, wake)));
        sending.join();
        auto message = receiver.try_recv();
        link.report(message ? "message " + std::to_string(*message) : "no message");
        // Times out only if the wait that returned Woken has lowered the event; otherwise it would
        // report the same message again.
        link.report(wait_name(wait_console_input(30ms, wake)));
        // Raised twice: one wake-up.
        raise_wake_event(*wake);
        raise_wake_event(*wake);
        link.report(wait_name(wait_console_input(30s, wake)));
        link.report(wait_name(wait_console_input(30ms, wake)));
        // Input comes first, and the event is lowered all the same.
        link.report("type");
        // This wait does not pass the event and returns when the key has arrived, without reading
        // it. Raising the event only now makes sure that both input and event are pending when the
        // next wait starts.
        if (wait_console_input(30s).has_value()) raise_wake_event(*wake);
        link.report(wait_name(wait_console_input(30s, wake)));
        auto bytes = read_console_input();
        link.report(bytes ? "read " + hex(*bytes) : "error");
        // The key has been read, so an event left up by the previous wait would show here as
        // Woken.
        link.report(wait_name(wait_console_input(30ms, wake)));
        return 0;
    });
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.read_line(), "Timeout");
    EXPECT_EQ(child.read_line(), "Woken");
    EXPECT_EQ(child.read_line(), "message 7");
    EXPECT_EQ(child.read_line(), "Timeout");
    EXPECT_EQ(child.read_line(), "Woken");
    EXPECT_EQ(child.read_line(), "Timeout");
    ASSERT_EQ(child.read_line(), "type");
    child.type("k");
    EXPECT_EQ(child.read_line(), "Ready");
    EXPECT_EQ(child.read_line(), "read 6b");
    EXPECT_EQ(child.read_line(), "Timeout");
    int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(Console, SizeIsTheTerminalsSize) {
    // The width is given before the height, and the two differ, so swapped values would be
    // noticed.
    PtyChild child(
        [](const ChildLink& link) {
            auto size = console_size();
            link.report(size ? std::to_string(size->cols) + "x" + std::to_string(size->rows)
                             : size.error().text);
            return 0;
        },
        123, 45);
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.read_line(), "123x45");
    child.wait();
}

TEST(Console, HangUpIsAReadErrorNotEndlessEmptyInput) {
    // Closing the master side sends SIGHUP to the child, whose default action would end it before
    // it could report; hence the signal is ignored first. The hang-up counts as Ready, and the
    // read then has to fail: with an empty result, a loop of waiting and reading would spin for
    // ever.
    PtyChild child([](const ChildLink& link) {
        ::signal(SIGHUP, SIG_IGN);
        if (!enable_raw_mode()) return 1;
        link.report("ready");
        auto w = wait_console_input(std::chrono::seconds(5));
        link.report(wait_name(w));
        auto r = read_console_input();
        link.report(r ? "read " + hex(*r) : "error");
        return 0;
    });
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.read_line(), "ready");
    child.close_master();
    EXPECT_EQ(child.read_line(), "Ready");
    EXPECT_EQ(child.read_line(), "error");
    child.wait();
}

// A write interrupted by signals, into a terminal that is read slowly, still arrives whole.
TEST(Console, WriteSurvivesInterruptionsAndPartialWrites) {
    constexpr std::size_t SIZE = 256 * 1024;
    PtyChild child([](const ChildLink& link) {
        if (!enable_raw_mode()) return 1;
        struct sigaction tick {};
        // An empty handler, not SIG_IGN: an ignored signal does not interrupt a write.
        tick.sa_handler = [](int) {};
        sigemptyset(&tick.sa_mask);
        tick.sa_flags = 0;  // no SA_RESTART: interrupted writes return early
        ::sigaction(SIGALRM, &tick, nullptr);
        // The first tick and the repeat are both 1000 microseconds, so a signal is due every
        // millisecond while the write goes on.
        itimerval every_ms{{0, 1000}, {0, 1000}};
        ::setitimer(ITIMER_REAL, &every_ms, nullptr);
        // The letters repeat every 26 bytes, which divides no power of two. A block of such a size
        // that is lost or written twice therefore shifts the letters after it.
        std::string bytes(SIZE, '\0');
        for (std::size_t i = 0; i < SIZE; ++i)
            bytes[i] = static_cast<char>('a' + i % 26);
        auto written = write_console(bytes);
        // A zeroed timer value stops the ticks, so that they cannot disturb the report.
        itimerval off{};
        ::setitimer(ITIMER_REAL, &off, nullptr);
        link.report(written ? "ok" : written.error().text);
        return 0;
    });
    ASSERT_TRUE(child.started());
    std::string line = child.read_line(std::chrono::seconds(60));
    EXPECT_EQ(line, "ok");
    const std::string& out = child.output();
    // The length comes first, and fatally, because the loop below indexes up to SIZE.
    ASSERT_EQ(out.size(), SIZE);
    for (std::size_t i = 0; i < SIZE; ++i)
        ASSERT_EQ(out[i], static_cast<char>('a' + i % 26)) << "at " << i;
    child.wait();
}

enum class Death { Signal, Fault, UncaughtException, Abort, StackOverflow, StackOverflowInThread };

struct RestoreCase {
    const char* name;
    Death how;
    int signal;  // sent by the parent for Death::Signal; the expected death otherwise
};

// The rows with Death::Signal get their signal from outside, SIGBUS, SIGFPE and SIGILL included;
// only the SIGSEGV rows commit a real fault. Both the uncaught exception and abort() are expected
// to end in SIGABRT.
const RestoreCase RESTORE_CASES[] = {
    {"SIGTERM", Death::Signal, SIGTERM},
    {"SIGHUP", Death::Signal, SIGHUP},
    {"SIGINT", Death::Signal, SIGINT},
    {"SIGQUIT", Death::Signal, SIGQUIT},
    {"SIGBUS", Death::Signal, SIGBUS},
    {"SIGFPE", Death::Signal, SIGFPE},
    {"SIGILL", Death::Signal, SIGILL},
    {"segmentation fault", Death::Fault, SIGSEGV},
    {"uncaught exception", Death::UncaughtException, SIGABRT},
    {"abort", Death::Abort, SIGABRT},
    {"stack overflow", Death::StackOverflow, SIGSEGV},
    {"stack overflow in a background thread", Death::StackOverflowInThread, SIGSEGV},
};

// A real fault, kept from the sanitizers, which would otherwise report it and exit first.
__attribute__((no_sanitize("address", "undefined"))) void write_nowhere(volatile int* p) {
    *p = 1;
}

// Recurses until the stack runs out; the depth test only keeps the compiler from seeing an
// endless recursion.
volatile unsigned long depth_limit = ~0ul;
// Each call takes at least the 512 bytes of its frame, so a stack of 8 MiB is used up after at
// most 16384 calls. The volatile frame keeps that space from being optimized away, and adding
// frame[0] after the inner call prevents a tail call, which could turn the recursion into a loop.
__attribute__((noinline, no_sanitize("address", "undefined"))) unsigned long overflow_stack(
    unsigned long depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth >= depth_limit) return frame[0];
    return overflow_stack(depth + 1) + frame[0];
}

[[noreturn]] void throw_error() {
    throw std::runtime_error("boom");
}
// Leaving a noexcept function by an exception ends in std::terminate, as an uncaught one
// does; a plain throw would be caught by the test framework in the child.
[[noreturn]] void throw_uncaught() noexcept {
    throw_error();
}

TEST(Console, EmergencyRestoreOnEveryKindOfDeath) {
    for (const auto& c : RESTORE_CASES) {
        PtyChild child([&c](const ChildLink& link) {
            if (!enable_raw_mode()) return 1;
            // The second call replaces the bytes of the first. At the end, "<restored>" must be in
            // the output and "first" must not.
            if (!arm_emergency_restore("first") || !arm_emergency_restore("<restored>")) return 2;
            link.report("armed");
            link.wait_command();
            switch (c.how) {
                case Death::Signal:
                    break;
                case Death::Fault:
                    // The pointer is to volatile, so the store is really carried out, and at
                    // address zero it raises SIGSEGV.
                    write_nowhere(nullptr);
                    break;
                case Death::UncaughtException:
                    throw_uncaught();
                case Death::Abort:
                    std::abort();
                case Death::StackOverflow:
                    overflow_stack(0);
                    break;
                case Death::StackOverflowInThread:
                    // A handler cannot run on a stack that is used up; it needs an alternate one,
                    // which POSIX keeps per thread. That is why the overflow is tried in a thread
                    // from start_thread as well as in the main one.
                    if (auto t = start_thread([] { overflow_stack(0); })) t->join();
                    break;
            }
            // Keeps a child that survived from exiting normally. The loop is needed because
            // pause() returns after any signal that was handled.
            while (true)
                ::pause();
        });
        ASSERT_TRUE(child.started()) << c.name;
        ASSERT_EQ(child.read_line(), "armed") << c.name;
        ASSERT_TRUE(is_raw(child.current_mode())) << c.name;
        // For Death::Signal the child is still blocked in wait_command() when the signal arrives.
        // In the other cases the command lets it go on to the switch and bring about its own
        // death.
        if (c.how == Death::Signal)
            ::kill(child.pid(), c.signal);
        else
            child.send("die");
        int status = child.wait();
        // Restoring the terminal must not hide the cause: the process still has to die of the
        // signal itself, not leave with an exit code.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
            << c.name << ": status " << status;
        // The child is dead by now and did not call disable_raw_mode(), so only the emergency
        // restore can have put the mode back.
        EXPECT_TRUE(same_mode(child.current_mode(), child.initial_mode())) << c.name;
        const std::string& out = child.output();
        EXPECT_NE(out.find("<restored>"), std::string::npos) << c.name << ": " << out;
        EXPECT_EQ(out.find("first"), std::string::npos) << c.name << ": replaced bytes written";
    }
}

// Restore bytes that would not fit the handlers' buffer are refused whole, never cut short.
TEST(Console, RestoreBytesTooLongAreRefused) {
    PtyChild child([](const ChildLink& link) -> int {
        // 65536 bytes, handed over without raw mode being switched on, as only the refusal matters
        // here.
        auto armed = arm_emergency_restore(std::string(64 * 1024, 'x'));
        link.report(armed ? "armed" : armed.error().text);
        while (true)
            ::pause();
    });
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.read_line(), "failed to arm the terminal restore: restore sequence too long");
    ::kill(child.pid(), SIGTERM);
    int status = child.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    // Any x in the output would mean that part of the refused bytes was kept and written when
    // SIGTERM came.
    EXPECT_EQ(child.output(), "") << "nothing was armed";
}

TEST(Console, DisarmedRestoreLeavesSignalsAlone) {
    PtyChild child([](const ChildLink& link) {
        if (!enable_raw_mode()) return 1;
        if (!arm_emergency_restore("<restored>")) return 2;
        // Must come before the report, as the parent sends SIGTERM only after reading that line.
        // The signal can then not meet handlers that are still installed.
        disarm_emergency_restore();
        // Armed, SIGPIPE is ignored; disarmed, a closed pipe ends the process again.
        struct sigaction pipe_action {};
        ::sigaction(SIGPIPE, nullptr, &pipe_action);
        // With a null new action, the sigaction() call above only asks for the current setting and
        // changes nothing.
        link.report(pipe_action.sa_handler == SIG_DFL ? "disarmed" : "SIGPIPE left changed");
        while (true)
            ::pause();
    });
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.read_line(), "disarmed");
    ::kill(child.pid(), SIGTERM);
    int status = child.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(child.output().find("<restored>"), std::string::npos);
    // Nobody gave the mode back: the handlers really were removed.
    EXPECT_TRUE(is_raw(child.current_mode()));
}

}  // namespace
}  // namespace hostlark::platform
