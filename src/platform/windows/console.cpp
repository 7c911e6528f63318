#include "platform/console.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <exception>
#include <iterator>
#include <vector>

#include "platform/windows/console_failures.h"
#include "platform/windows/console_input.h"
#include "platform/windows/wake_event.h"
#include "platform/windows/win32.h"

// The console is one per process, and the console control handler, the crash filter and the
// terminate handler have to find the saved modes and the restore bytes without help, so this
// file keeps them in process-wide state.

namespace hostlark::platform {
namespace {

using windows::last_error;

HANDLE console_input = nullptr;
HANDLE console_output = nullptr;
bool output_is_console = false;
DWORD saved_input_mode = 0;
DWORD saved_output_mode = 0;
UINT saved_output_code_page = 0;
// Set only after the saved modes are complete; read by the handlers.
std::atomic<bool> raw_mode_on{false};

// Set by the control handler; the wait reports it and wakes for the event. The event lives as
// long as the process: the handler may run on its own thread at any moment until the end.
std::atomic<bool> quit_requested{false};
HANDLE quit_event = nullptr;

constexpr std::size_t RESTORE_CAPACITY = 4096;
char restore_bytes_buf[RESTORE_CAPACITY];
std::atomic<std::size_t> restore_length{0};
std::atomic<bool> restore_armed{false};
std::atomic<bool> restoring{false};
LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;
std::terminate_handler previous_terminate = nullptr;
void (*previous_abort_handler)(int) = SIG_DFL;

// Half a character may wait in it between two reads.
windows::KeyTranslation key_translation;

void write_raw(const char* data, std::size_t size) {
    // A dying process must not hang on an output that stopped reading: one try per piece.
    while (size > 0) {
        DWORD written = 0;
        if (!::WriteFile(console_output, data, static_cast<DWORD>(size), &written, nullptr) ||
            written == 0)
            return;
        data += written;
        size -= written;
    }
}

// The saved input mode gives QuickEdit back too when the console reported it, as conhost
// and wine do, with ENABLE_EXTENDED_FLAGS.
void restore_modes() {
    ::SetConsoleMode(console_input, saved_input_mode);
    if (output_is_console) ::SetConsoleMode(console_output, saved_output_mode);
    if (saved_output_code_page != 0) ::SetConsoleOutputCP(saved_output_code_page);
}

void emergency_restore() {
    if (restoring.exchange(true)) return;
    if (restore_armed.load()) write_raw(restore_bytes_buf, restore_length.load());
    if (raw_mode_on.load()) restore_modes();
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
    emergency_restore();
    return previous_filter != nullptr ? previous_filter(info) : EXCEPTION_CONTINUE_SEARCH;
}

void on_terminate() {
    emergency_restore();
    std::signal(SIGABRT, SIG_DFL);
    if (previous_terminate) previous_terminate();
    std::abort();
}

void on_abort(int sig) {
    emergency_restore();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void request_quit() {
    quit_requested.store(true);
    if (quit_event != nullptr) ::SetEvent(quit_event);
}

// Runs on a thread that Windows starts for the event. Ctrl+C reaches it only when the console
// still processes it (wine does, whatever the input mode says).
BOOL WINAPI on_console_control(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            request_quit();
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            request_quit();
            // Windows ends the process as soon as this returns. The main thread needs the time
            // to stop the worker and give the console back; its exit ends this thread too.
            ::Sleep(INFINITE);
            return TRUE;
        default:
            return FALSE;
    }
}

// Skips the records that wake nobody (focus, menus, modifier keys alone) and says what the
// first remaining one is.
enum class Pending { Nothing, Keys, Resize };
Result<Pending> inspect_pending_input() {
    INPUT_RECORD records[64];
    for (;;) {
        DWORD count = 0;
        if (!::PeekConsoleInputW(console_input, records, static_cast<DWORD>(std::size(records)),
                                 &count))
            return fail(last_error("failed to wait for terminal input"));
        if (count == 0) return Pending::Nothing;
        DWORD idle = 0;
        while (idle < count && records[idle].EventType != WINDOW_BUFFER_SIZE_EVENT &&
               !windows::is_key_input(records[idle]))
            ++idle;
        if (idle == 0) {
            if (records[0].EventType != WINDOW_BUFFER_SIZE_EVENT) return Pending::Keys;
            DWORD read = 0;
            if (!::ReadConsoleInputW(console_input, records, 1, &read))
                return fail(last_error("failed to wait for terminal input"));
            return Pending::Resize;
        }
        DWORD read = 0;
        if (!::ReadConsoleInputW(console_input, records, idle, &read))
            return fail(last_error("failed to wait for terminal input"));
    }
}

HANDLE open_console_output() {
    return ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Text for standard output or error (`which`: STD_OUTPUT_HANDLE or STD_ERROR_HANDLE), with
// "\r\n" for every line feed, as Windows tools write their lines.
Result<void> write_standard(DWORD which, std::string_view text, std::string_view context) {
    HANDLE output = ::GetStdHandle(which);
    if (output == nullptr || output == INVALID_HANDLE_VALUE)
        return fail(std::string(context) + ": no such handle");
    std::string lines;
    lines.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '\n') lines.push_back('\r');
        lines.push_back(c);
    }
    DWORD mode = 0;
    if (!::GetConsoleMode(output, &mode)) {
        // A file or a pipe: UTF-8, as everything else the program writes.
        std::string_view rest = lines;
        while (!rest.empty()) {
            DWORD written = 0;
            if (!::WriteFile(output, rest.data(), static_cast<DWORD>(rest.size()), &written,
                             nullptr) ||
                written == 0)
                return fail(last_error(context));
            rest.remove_prefix(written);
        }
        return {};
    }
    // The console's code page is the user's (given back by now, or never changed), which would
    // garble UTF-8 bytes.
    std::wstring wide = windows::to_utf16(lines);
    std::wstring_view rest = wide;
    while (!rest.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
        if (!::WriteConsoleW(output, rest.data(), chunk, &written, nullptr) || written == 0)
            return fail(last_error(context));
        rest.remove_prefix(written);
    }
    return {};
}

}  // namespace

Result<void> enable_raw_mode(bool mouse) {
    if (raw_mode_on.load()) return {};
    console_input = ::GetStdHandle(STD_INPUT_HANDLE);
    console_output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD input_mode = 0;
    if (!::GetConsoleMode(console_input, &input_mode))
        return fail(windows::no_console_input(::GetFileType(console_input)));
    DWORD output_mode = 0;
    output_is_console = ::GetConsoleMode(console_output, &output_mode) != 0;
    if (quit_event == nullptr) quit_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (quit_event == nullptr) return fail(last_error("failed to enable raw mode"));

    saved_input_mode = input_mode;
    saved_output_mode = output_mode;
    saved_output_code_page = ::GetConsoleOutputCP();
    if (!::SetConsoleMode(console_input, windows::raw_input_mode(input_mode, mouse)))
        return fail(last_error("failed to enable raw mode"));
    raw_mode_on.store(true);
    auto undo = [](Error error) {
        restore_modes();
        raw_mode_on.store(false);
        return error;
    };
    if (!::SetConsoleOutputCP(CP_UTF8)) return fail(undo(last_error("failed to enable raw mode")));
    // Without a console on the output (a pipe, say) the escape sequences go out all the same:
    // whatever reads them may well be a terminal.
    if (output_is_console) {
        const DWORD vt = output_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
        if (!::SetConsoleMode(console_output, vt | DISABLE_NEWLINE_AUTO_RETURN) &&
            !::SetConsoleMode(console_output, vt))
            return fail(undo(windows::no_escape_sequences(::GetLastError())));
    }
    ::SetConsoleCtrlHandler(on_console_control, TRUE);
    return {};
}

Result<void> disable_raw_mode() {
    if (!raw_mode_on.load()) return {};
    if (!::SetConsoleMode(console_input, saved_input_mode))
        return fail(last_error("failed to disable raw mode"));
    if (output_is_console && !::SetConsoleMode(console_output, saved_output_mode))
        return fail(last_error("failed to disable raw mode"));
    if (!::SetConsoleOutputCP(saved_output_code_page))
        return fail(last_error("failed to disable raw mode"));
    raw_mode_on.store(false);
    ::SetConsoleCtrlHandler(on_console_control, FALSE);
    return {};
}

Result<void> write_console(std::string_view bytes) {
    HANDLE output = console_output != nullptr ? console_output : ::GetStdHandle(STD_OUTPUT_HANDLE);
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD written = 0;
        if (!::WriteFile(output, bytes.data(), chunk, &written, nullptr))
            return fail(last_error("failed to write to the terminal"));
        if (written == 0) return fail("failed to write to the terminal: nothing was written");
        bytes.remove_prefix(written);
    }
    return {};
}

Result<void> write_error_line(std::string_view text) {
    std::string line(text);
    line += '\n';
    return write_standard(STD_ERROR_HANDLE, line, "failed to write an error");
}

Result<void> write_output(std::string_view text) {
    return write_standard(STD_OUTPUT_HANDLE, text, "failed to write to standard output");
}

Result<ConsoleSize> console_size() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    HANDLE output = console_output != nullptr ? console_output : ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (!::GetConsoleScreenBufferInfo(output, &info)) {
        // Standard output is no console (a pipe to a terminal, say): the console's own output
        // still knows its window.
        windows::UniqueHandle conout(open_console_output());
        if (!conout || !::GetConsoleScreenBufferInfo(conout.get(), &info))
            return fail(last_error("failed to read the terminal size"));
    }
    const SMALL_RECT& w = info.srWindow;
    return ConsoleSize{static_cast<std::uint16_t>(std::max(0, w.Right - w.Left + 1)),
                       static_cast<std::uint16_t>(std::max(0, w.Bottom - w.Top + 1))};
}

Result<InputWait> wait_console_input(std::chrono::milliseconds timeout, WakeEventObject* wake) {
    if (console_input == nullptr) console_input = ::GetStdHandle(STD_INPUT_HANDLE);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (quit_requested.load()) return InputWait::Quit;
        auto pending = inspect_pending_input();
        if (!pending) return fail(pending.error());
        if (*pending != Pending::Nothing) {
            // Input comes first, and the wake event is lowered all the same: the caller looks
            // for messages after every wait.
            if (wake != nullptr) ::ResetEvent(wake->event.get());
            return *pending == Pending::Keys ? InputWait::Ready : InputWait::Resized;
        }

        // Rounded up: a wait that ends before its time only makes the caller wait again.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        HANDLE waitables[3] = {console_input};
        DWORD count = 1;
        if (quit_event != nullptr) waitables[count++] = quit_event;
        const DWORD wake_index = count;
        if (wake != nullptr) waitables[count++] = wake->event.get();
        const DWORD waited = ::WaitForMultipleObjects(
            count, waitables, FALSE, static_cast<DWORD>(std::max<std::int64_t>(left.count(), 0)));
        if (waited == WAIT_TIMEOUT) return InputWait::Timeout;
        if (waited == WAIT_FAILED) return fail(last_error("failed to wait for terminal input"));
        if (wake != nullptr && waited == WAIT_OBJECT_0 + wake_index) {
            ::ResetEvent(wake->event.get());
            return InputWait::Woken;
        }
    }
}

Result<std::string> read_console_input() {
    std::string bytes;
    std::vector<INPUT_RECORD> records(256);
    for (;;) {
        DWORD count = 0;
        if (!::PeekConsoleInputW(console_input, records.data(), static_cast<DWORD>(records.size()),
                                 &count))
            return fail(last_error("failed to read terminal input"));
        // A size change stays queued for the next wait, which reports it.
        DWORD take = 0;
        while (take < count && records[take].EventType != WINDOW_BUFFER_SIZE_EVENT)
            ++take;
        if (take == 0) break;
        DWORD read = 0;
        if (!::ReadConsoleInputW(console_input, records.data(), take, &read))
            return fail(last_error("failed to read terminal input"));
        bytes += windows::translate_key_events({records.data(), read}, key_translation);
        if (take < records.size()) break;
    }
    return bytes;
}

void suspend_process() {}

Result<void> arm_emergency_restore(std::string_view restore_bytes,
                                   std::string_view /*resume_bytes*/) {
    // Windows stops no process from outside the way a terminal's job control does, so there
    // is nothing to resume.
    if (restore_bytes.size() > RESTORE_CAPACITY)
        return fail("failed to arm the terminal restore: restore sequence too long");
    restore_length.store(0);
    std::copy(restore_bytes.begin(), restore_bytes.end(), restore_bytes_buf);
    restore_length.store(restore_bytes.size());
    if (restore_armed.load()) return {};
    previous_filter = ::SetUnhandledExceptionFilter(on_unhandled_exception);
    previous_terminate = std::set_terminate(on_terminate);
    previous_abort_handler = std::signal(SIGABRT, on_abort);
    if (previous_abort_handler == SIG_ERR) {
        ::SetUnhandledExceptionFilter(previous_filter);
        std::set_terminate(previous_terminate);
        restore_length.store(0);
        return fail("failed to arm the terminal restore: no abort handler");
    }
    restoring.store(false);
    restore_armed.store(true);
    return {};
}

void disarm_emergency_restore() {
    if (!restore_armed.load()) return;
    restore_armed.store(false);
    ::SetUnhandledExceptionFilter(previous_filter);
    std::set_terminate(previous_terminate);
    std::signal(SIGABRT, previous_abort_handler);
    previous_filter = nullptr;
    previous_terminate = nullptr;
    restore_length.store(0);
}

}  // namespace hostlark::platform
