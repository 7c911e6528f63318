#pragma once

// A child process whose standard input and output are the slave side of a fresh pseudo
// terminal (its controlling terminal), so the console code can run against a real tty while
// the test watches from the master side. The child talks back over two pipes, one line at a
// time; it must not use gtest assertions (they would not reach the parent) and reports
// failures through its exit code or its lines instead.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace hostlark::testing {

// The child's end of the two pipes.
class ChildLink {
  public:
    ChildLink(int report_fd, int command_fd) : report_fd_(report_fd), command_fd_(command_fd) {}

    void report(std::string_view line) const {
        std::string out(line);
        out += '\n';
        std::size_t done = 0;
        while (done < out.size()) {
            ssize_t n = ::write(report_fd_, out.data() + done, out.size() - done);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }

    // Blocks until the parent sends a line; "" when the parent is gone.
    std::string wait_command() const {
        std::string line;
        char c;
        while (::read(command_fd_, &c, 1) == 1) {
            if (c == '\n') return line;
            line += c;
        }
        return line;
    }

  private:
    int report_fd_;
    int command_fd_;
};

class PtyChild {
  public:
    PtyChild(const std::function<int(const ChildLink&)>& body, unsigned short cols = 40,
             unsigned short rows = 10) {
        struct winsize ws {};
        ws.ws_col = cols;
        ws.ws_row = rows;
        if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
        ::tcgetattr(slave_, &initial_mode_);
        int report[2], command[2];
        if (::pipe(report) != 0 || ::pipe(command) != 0) return;
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(master_);
            ::close(report[0]);
            ::close(command[1]);
            // No core files from the crash tests.
            struct rlimit none {};
            ::setrlimit(RLIMIT_CORE, &none);
            ::setsid();
            ::ioctl(slave_, TIOCSCTTY, 0);
            ::dup2(slave_, STDIN_FILENO);
            ::dup2(slave_, STDOUT_FILENO);
            ::close(slave_);
            ChildLink link(report[1], command[0]);
            ::_exit(body(link));
        }
        ::close(report[1]);
        ::close(command[0]);
        report_fd_ = report[0];
        command_fd_ = command[1];
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }

    ~PtyChild() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {master_, slave_, report_fd_, command_fd_})
            if (fd >= 0) ::close(fd);
    }

    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    int master() const { return master_; }
    const struct termios& initial_mode() const { return initial_mode_; }

    struct termios current_mode() const {
        struct termios mode {};
        ::tcgetattr(slave_, &mode);
        return mode;
    }

    // The next line the child reported; "<timeout>" or "<eof>" when none came.
    std::string read_line(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            collect_output(0);
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return "<timeout>";
            pollfd fd{report_fd_, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(std::min<long>(left.count(), 20))) <= 0) continue;
            char c;
            ssize_t n = ::read(report_fd_, &c, 1);
            if (n <= 0) return "<eof>";
            if (c == '\n') return line;
            line += c;
        }
    }

    void send(std::string_view line) const {
        std::string out(line);
        out += '\n';
        if (::write(command_fd_, out.data(), out.size()) < 0) return;
    }

    // Hangs the terminal up, as closing a terminal window does.
    void close_master() {
        ::close(master_);
        master_ = -1;
    }

    // Bytes typed at the terminal.
    void type(std::string_view bytes) const {
        if (::write(master_, bytes.data(), bytes.size()) < 0) return;
    }

    void resize(unsigned short cols, unsigned short rows) const {
        struct winsize ws {};
        ws.ws_col = cols;
        ws.ws_row = rows;
        ::ioctl(master_, TIOCSWINSZ, &ws);
    }

    // Everything the child wrote to its terminal so far; reads until it has been quiet for
    // `quiet_ms`.
    const std::string& output(int quiet_ms = 100) {
        collect_output(quiet_ms);
        return output_;
    }

    // Waits for the child and returns its wait status.
    int wait() {
        int status = 0;
        while (true) {
            collect_output(0);
            pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) break;
            if (r < 0) return -1;
            ::usleep(2000);
        }
        reaped_ = true;
        collect_output(50);
        return status;
    }

  private:
    void collect_output(int quiet_ms) {
        char buf[4096];
        while (true) {
            pollfd fd{master_, POLLIN, 0};
            if (::poll(&fd, 1, quiet_ms) <= 0 || !(fd.revents & POLLIN)) return;
            ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) return;
            output_.append(buf, static_cast<std::size_t>(n));
        }
    }

    int master_ = -1;
    int slave_ = -1;
    int report_fd_ = -1;
    int command_fd_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    struct termios initial_mode_ {};
    std::string output_;
};

// The parts of a terminal mode that raw mode changes.
inline bool same_mode(const struct termios& a, const struct termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cflag == b.c_cflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

inline bool is_raw(const struct termios& m) {
    return !(m.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) && !(m.c_iflag & (IXON | ICRNL)) &&
           !(m.c_oflag & OPOST) && (m.c_cflag & CSIZE) == CS8 && m.c_cc[VMIN] == 1;
}

}  // namespace hostlark::testing
