#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/wake_event.h"

namespace hostlark::platform {

struct ConsoleSize {
    std::uint16_t cols = 0;
    std::uint16_t rows = 0;
};

// Raw mode on the console's input: no line buffering, no echo, no signal keys (Ctrl+C arrives
// as a byte), no output post-processing. The original mode is kept for disable_raw_mode and for
// the emergency restore below. A failure leaves the console as it was. With `mouse`, a console
// that reports the mouse as records of its own (Windows) reports it; terminals are asked for
// mouse reports by escape sequences, which the caller writes.
Result<void> enable_raw_mode(bool mouse = false);
Result<void> disable_raw_mode();

// Writes every byte to the console's output, retrying partial writes.
Result<void> write_console(std::string_view bytes);

// Writes a line of UTF-8 text and a line break to standard error, for the failure a program
// ends with. A Windows console gets it as UTF-16 (its code page, given back by then, may not
// be UTF-8); a file or a pipe gets the bytes.
Result<void> write_error_line(std::string_view text);

// Writes UTF-8 text to standard output, for what the program prints instead of running (its
// help, its version); lines end in '\n'. As with write_error_line, a Windows console gets
// UTF-16 and a file or a pipe the bytes, there with "\r\n" line ends.
Result<void> write_output(std::string_view text);

Result<ConsoleSize> console_size();

// Woken: the wake event given to the wait was raised. Quit: the console asked the program to
// end, which it does from any mode (Windows: Ctrl+C or Ctrl+Break reaching the console control
// handler, or the console window closing). POSIX never reports Quit: there Ctrl+C is an input
// byte and a signal from outside is handled as one.
enum class InputWait { Ready, Resized, Woken, Timeout, Quit };

// Waits at most `timeout` for input bytes, a size change, a request to quit or, when given,
// the wake event to be raised. A wait that finds the event raised lowers it, whatever it then
// reports (input comes first): the caller looks at what the event stands for after every wait.
Result<InputWait> wait_console_input(std::chrono::milliseconds timeout,
                                     WakeEventObject* wake = nullptr);

// Reads the bytes that are available now without blocking (may be empty).
Result<std::string> read_console_input();

// When the process dies of a terminating signal, a crash signal or an uncaught exception, the
// console is put back: `restore_bytes` are written, raw mode is undone, and the signal is
// raised again with its default action. Calling it again replaces the bytes; disarm ends it.
// A stop signal from outside (SIGTSTP) gives the console back the same way while the process
// is stopped; when it continues, raw mode is set again, `resume_bytes` are written and the
// input wait reports a resize, so that the next frame is drawn whole.
// While armed, SIGPIPE is ignored: an output whose reader went away fails the write (EPIPE)
// instead of killing the process with the console raw.
// Fatal-signal handlers run on a stack of their own, so a stack overflow still gives the
// console back. Fails when the bytes do not fit the handlers' fixed buffers (a few KiB) or a
// handler cannot be installed; nothing is armed then.
// Stops the process as Ctrl+Z in a shell would (SIGTSTP): with the emergency restore armed,
// the console is given back while stopped and taken again on continue. Windows has no job
// control: nothing happens there.
void suspend_process();

Result<void> arm_emergency_restore(std::string_view restore_bytes,
                                   std::string_view resume_bytes = {});
void disarm_emergency_restore();

}  // namespace hostlark::platform
