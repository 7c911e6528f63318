#include "platform/console.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>

#include "platform/posix/crash_stack.h"
#include "platform/posix/wake_event.h"

// The console is one per process, and a signal handler has to find the saved mode and the
// restore bytes without help, so this file keeps them in process-wide state.

namespace hostlark::platform {
namespace {

Error os_error(std::string_view context) {
    const int code = errno;
    return Error(std::string(context) + ": " + std::strerror(code),
                 std::error_code(code, std::generic_category()));
}

Result<void> write_all(int fd, std::string_view bytes, std::string_view context) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(os_error(context));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

struct termios saved_mode;
struct termios raw_mode;
// Set only after saved_mode is complete; read by the signal handlers.
std::atomic<bool> raw_mode_on{false};

// Restore bytes live in a fixed array: a handler cannot touch a std::string that the UI
// thread might be replacing. The length is cleared while the bytes change.
constexpr std::size_t RESTORE_CAPACITY = 4096;
char restore_bytes_buf[RESTORE_CAPACITY];
std::atomic<std::size_t> restore_length{0};
char resume_bytes_buf[RESTORE_CAPACITY];
std::atomic<std::size_t> resume_length{0};
struct sigaction previous_stop_action;
struct sigaction previous_pipe_action;
std::atomic<bool> restore_armed{false};
volatile sig_atomic_t restoring = 0;

constexpr int RESTORE_SIGNALS[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGSEGV,
                                   SIGBUS,  SIGFPE, SIGILL,  SIGABRT};
struct sigaction previous_actions[std::size(RESTORE_SIGNALS)];
std::terminate_handler previous_terminate = nullptr;

// The UI thread's stack for the fatal-signal handlers; other threads get theirs when they
// start (platform/thread.h).
alignas(16) char ui_thread_crash_stack[64 * 1024];

// The self-pipe that turns SIGWINCH into something poll() can wait for.
int resize_pipe[2] = {-1, -1};
bool resize_watch_installed = false;

// A dying process must not hang on a terminal that stopped reading, so retries are few.
void write_all_raw(int fd, const char* data, std::size_t size) {
    for (int retries = 0; size > 0 && retries < 1000;) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno != EINTR && errno != EAGAIN) return;
            ++retries;
            continue;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Async-signal-safe: write(2) and tcsetattr only.
void emergency_restore() {
    if (restoring) return;
    restoring = 1;
    int saved_errno = errno;
    if (restore_armed.load())
        write_all_raw(STDOUT_FILENO, restore_bytes_buf, restore_length.load());
    if (raw_mode_on.load()) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
    errno = saved_errno;
}

void on_fatal_signal(int sig) {
    emergency_restore();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void on_terminate() {
    emergency_restore();
    // The abort that follows must not run the restore a second time through SIGABRT.
    ::signal(SIGABRT, SIG_DFL);
    if (previous_terminate) previous_terminate();
    std::abort();
}

void on_resize(int) {
    int saved_errno = errno;
    char byte = 'w';
    // A full pipe already holds a wake-up, so a failed write loses nothing.
    if (resize_pipe[1] >= 0 && ::write(resize_pipe[1], &byte, 1) < 0) {
    }
    errno = saved_errno;
}

// Async-signal-safe: the shell gets a usable terminal while we are stopped, and we take it
// back when continued.
void on_stop(int sig) {
    int saved_errno = errno;
    if (restore_armed.load())
        write_all_raw(STDOUT_FILENO, restore_bytes_buf, restore_length.load());
    bool was_raw = raw_mode_on.load();
    if (was_raw) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);

    struct sigaction stop_default {};
    stop_default.sa_handler = SIG_DFL;
    sigemptyset(&stop_default.sa_mask);
    struct sigaction ours {};
    ::sigaction(sig, &stop_default, &ours);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(sig);  // stops here until SIGCONT
    ::sigaction(sig, &ours, nullptr);

    if (was_raw) ::tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode);
    if (restore_armed.load()) write_all_raw(STDOUT_FILENO, resume_bytes_buf, resume_length.load());
    on_resize(sig);
    errno = saved_errno;
}

}  // namespace

void suspend_process() {
    ::raise(SIGTSTP);
}

namespace {

Result<void> watch_resize() {
    if (resize_watch_installed) return {};
    if (::pipe2(resize_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return fail(os_error("failed to watch the terminal size"));
    struct sigaction action {};
    action.sa_handler = on_resize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGWINCH, &action, nullptr) != 0)
        return fail(os_error("failed to watch the terminal size"));
    resize_watch_installed = true;
    return {};
}

bool drain_resize_pipe() {
    bool any = false;
    char buf[64];
    while (::read(resize_pipe[0], buf, sizeof buf) > 0)
        any = true;
    return any;
}

}  // namespace

Result<void> enable_raw_mode(bool) {
    if (raw_mode_on.load()) return {};
    // First, so that a failure to watch leaves the terminal as it was.
    if (auto watched = watch_resize(); !watched) return watched;
    struct termios mode;
    if (::tcgetattr(STDIN_FILENO, &mode) != 0) return fail(os_error("failed to enable raw mode"));
    saved_mode = mode;
    mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                           ICRNL | IXON | IXOFF);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    mode.c_cflag |= CS8;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0)
        return fail(os_error("failed to enable raw mode"));
    raw_mode = mode;
    raw_mode_on.store(true);
    return {};
}

Result<void> disable_raw_mode() {
    if (!raw_mode_on.load()) return {};
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode) != 0)
        return fail(os_error("failed to disable raw mode"));
    raw_mode_on.store(false);
    return {};
}

Result<void> write_console(std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                // Someone made the descriptor non-blocking; wait until it drains.
                pollfd out{STDOUT_FILENO, POLLOUT, 0};
                ::poll(&out, 1, 100);
                continue;
            }
            return fail(os_error("failed to write to the terminal"));
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

Result<void> write_error_line(std::string_view text) {
    std::string line(text);
    line += '\n';
    return write_all(STDERR_FILENO, line, "failed to write an error");
}

Result<void> write_output(std::string_view text) {
    return write_all(STDOUT_FILENO, text, "failed to write to standard output");
}

Result<ConsoleSize> console_size() {
    struct winsize ws {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 && ::ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) != 0)
        return fail(os_error("failed to read the terminal size"));
    return ConsoleSize{ws.ws_col, ws.ws_row};
}

Result<InputWait> wait_console_input(std::chrono::milliseconds timeout, WakeEventObject* wake) {
    if (auto watched = watch_resize(); !watched) return fail(watched.error());
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + timeout;
    while (true) {
        // Rounded up: a wait that ends before its time only makes the caller wait again.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0},
                         {resize_pipe[0], POLLIN, 0},
                         {wake ? wake->fd.get() : -1, POLLIN, 0}};
        int n = ::poll(fds, 3, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(os_error("failed to wait for terminal input"));
        }
        const bool woken = (fds[2].revents & POLLIN) && posix::lower_wake_event(*wake);
        if (fds[1].revents & POLLIN) {
            if (drain_resize_pipe()) return InputWait::Resized;
        }
        if (fds[0].revents & POLLNVAL) return fail("failed to wait for terminal input: no input");
        // A hang-up counts as input so that the read reports the end of it.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) return InputWait::Ready;
        if (woken) return InputWait::Woken;
        if (n == 0 || Clock::now() >= deadline) return InputWait::Timeout;
    }
}

Result<std::string> read_console_input() {
    std::string out;
    char buf[4096];
    while (true) {
        // Polling before each read keeps the descriptor blocking: stdin usually shares its
        // file description with stdout, so O_NONBLOCK would leak into every write.
        pollfd in{STDIN_FILENO, POLLIN, 0};
        int ready = ::poll(&in, 1, 0);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return fail(os_error("failed to read terminal input"));
        }
        if (ready == 0 || !(in.revents & (POLLIN | POLLHUP | POLLERR))) break;
        ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) break;
            return fail(os_error("failed to read terminal input"));
        }
        if (n == 0) {
            if (out.empty()) return fail("failed to read terminal input: end of input");
            break;
        }
        out.append(buf, static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(n) < sizeof buf) break;
    }
    return out;
}

Result<void> arm_emergency_restore(std::string_view restore_bytes, std::string_view resume_bytes) {
    if (restore_bytes.size() > RESTORE_CAPACITY || resume_bytes.size() > RESTORE_CAPACITY)
        return fail("failed to arm the terminal restore: restore sequence too long");
    restore_length.store(0);
    restore_bytes.copy(restore_bytes_buf, restore_bytes.size());
    restore_length.store(restore_bytes.size());
    resume_length.store(0);
    resume_bytes.copy(resume_bytes_buf, resume_bytes.size());
    resume_length.store(resume_bytes.size());
    if (restore_armed.load()) return {};

    if (!posix::use_crash_stack(ui_thread_crash_stack, sizeof ui_thread_crash_stack))
        return fail(os_error("failed to arm the terminal restore"));

    // A reader that goes away (`hostlark | head`) would otherwise kill the process with the
    // terminal raw; ignored, the write fails with EPIPE and the session ends the ordinary way.
    // The restore's own write meets the same closed pipe. Ignoring is not inherited by the
    // programs started later: they get every signal back with its default action.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (::sigaction(SIGPIPE, &ignore, &previous_pipe_action) != 0)
        return fail(os_error("failed to arm the terminal restore"));

    struct sigaction stop {};
    stop.sa_handler = on_stop;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    if (::sigaction(SIGTSTP, &stop, &previous_stop_action) != 0) {
        Error error = os_error("failed to arm the terminal restore");
        ::sigaction(SIGPIPE, &previous_pipe_action, nullptr);
        return fail(error);
    }

    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    for (int sig : RESTORE_SIGNALS)
        sigaddset(&action.sa_mask, sig);
    // A stack overflow leaves no room on the faulting stack for the handler.
    action.sa_flags = SA_ONSTACK;
    for (std::size_t i = 0; i < std::size(RESTORE_SIGNALS); ++i) {
        if (::sigaction(RESTORE_SIGNALS[i], &action, &previous_actions[i]) == 0) continue;
        Error error = os_error("failed to arm the terminal restore");
        while (i-- > 0)
            ::sigaction(RESTORE_SIGNALS[i], &previous_actions[i], nullptr);
        ::sigaction(SIGTSTP, &previous_stop_action, nullptr);
        ::sigaction(SIGPIPE, &previous_pipe_action, nullptr);
        return fail(error);
    }
    previous_terminate = std::set_terminate(on_terminate);
    restoring = 0;
    restore_armed.store(true);
    return {};
}

void disarm_emergency_restore() {
    if (!restore_armed.load()) return;
    restore_armed.store(false);
    for (std::size_t i = 0; i < std::size(RESTORE_SIGNALS); ++i)
        ::sigaction(RESTORE_SIGNALS[i], &previous_actions[i], nullptr);
    ::sigaction(SIGTSTP, &previous_stop_action, nullptr);
    ::sigaction(SIGPIPE, &previous_pipe_action, nullptr);
    std::set_terminate(previous_terminate);
    previous_terminate = nullptr;
    restore_length.store(0);
}

}  // namespace hostlark::platform
