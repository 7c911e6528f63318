#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <thread>
#include <utility>

#include "platform/posix/spawn.h"

extern char** environ;

namespace hostlark::platform {
namespace {

using posix::close_others_in_child;
using posix::make_pipe;
using posix::reap;
using posix::set_up_child;
using posix::SpawnActions;
using posix::SpawnAttributes;

enum class Waited { Ended, Failed, TimedOut };

// Reaps the child once it ends, or gives up at `deadline`. By now it has closed its outputs,
// which it mostly does by ending, so the first look usually finds it ended; one that runs on
// is looked at again after pauses that grow to 10 ms.
Waited reap_by(pid_t pid, int& status,
               std::optional<std::chrono::steady_clock::time_point> deadline) {
    if (!deadline) return reap(pid, status) ? Waited::Ended : Waited::Failed;
    std::chrono::steady_clock::duration pause = std::chrono::microseconds(100);
    for (;;) {
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid) return Waited::Ended;
        if (got < 0 && errno != EINTR) return Waited::Failed;
        const auto now = std::chrono::steady_clock::now();
        if (now >= *deadline) return Waited::TimedOut;
        std::this_thread::sleep_for(std::min(pause, *deadline - now));
        pause =
            std::min<std::chrono::steady_clock::duration>(pause * 2, std::chrono::milliseconds(10));
    }
}

enum class Drained { Done, Failed, TimedOut };

// Reads both pipes until each reports end of file, so that a child filling one of them never
// blocks while we wait on the other; gives up at `deadline`.
Drained drain(int out_fd, int err_fd, std::string& out, std::string& err,
              std::optional<std::chrono::steady_clock::time_point> deadline,
              std::size_t output_limit) {
    std::array<pollfd, 2> fds{pollfd{out_fd, POLLIN, 0}, pollfd{err_fd, POLLIN, 0}};
    std::array<std::string*, 2> sinks{&out, &err};
    char buf[65536];
    int open_count = 2;
    while (open_count > 0) {
        int wait_ms = -1;
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return Drained::TimedOut;
            wait_ms = static_cast<int>(std::min<std::int64_t>(left.count(), 60'000));
        }
        if (::poll(fds.data(), fds.size(), wait_ms) < 0) {
            if (errno == EINTR) continue;
            return Drained::Failed;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {
                fds[i].fd = -1;  // poll ignores negative descriptors
                --open_count;
                continue;
            }
            std::string& sink = *sinks[i];
            const std::size_t room = output_limit - std::min(output_limit, sink.size());
            sink.append(buf, std::min(room, static_cast<std::size_t>(n)));
        }
    }
    return Drained::Done;
}

}  // namespace

std::optional<ProcessOutput> run_captured(const std::string& program,
                                          const std::vector<std::string>& args,
                                          std::optional<std::chrono::milliseconds> time_limit,
                                          std::size_t output_limit) {
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (time_limit) deadline = std::chrono::steady_clock::now() + *time_limit;
    auto out_pipe = make_pipe();
    auto err_pipe = make_pipe();
    if (!out_pipe || !err_pipe) return std::nullopt;

    SpawnActions actions;
    if (!actions.ok()) return std::nullopt;
    auto* fa = actions.get();
    if (::posix_spawn_file_actions_addopen(fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0 ||
        ::posix_spawn_file_actions_adddup2(fa, out_pipe->write.get(), STDOUT_FILENO) != 0 ||
        ::posix_spawn_file_actions_adddup2(fa, err_pipe->write.get(), STDERR_FILENO) != 0)
        return std::nullopt;
    // Descriptors other libraries opened without CLOEXEC must not reach ping either.
    if (!close_others_in_child(actions)) return std::nullopt;

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    SpawnAttributes attributes;
    if (!attributes.ok() || !set_up_child(attributes)) return std::nullopt;
    pid_t pid = -1;
    if (::posix_spawnp(&pid, program.c_str(), fa, attributes.get(), argv.data(), environ) != 0)
        return std::nullopt;

    // Our copies of the write ends must go, or the reads below never see end of file.
    out_pipe->write.reset();
    err_pipe->write.reset();

    ProcessOutput result;
    const Drained drained = drain(out_pipe->read.get(), err_pipe->read.get(), result.stdout_bytes,
                                  result.stderr_bytes, deadline, output_limit);
    // Closing the read ends first lets a child still writing die of SIGPIPE instead of
    // blocking the wait below.
    out_pipe->read.reset();
    err_pipe->read.reset();
    // The limit covers the child's whole life: one that closed its outputs may still run. Past
    // it, or when its outputs could not be read, its process group ends: the child is not
    // reaped yet, so that group is still its own.
    int status = 0;
    const Waited waited =
        drained == Drained::Done ? reap_by(pid, status, deadline) : Waited::TimedOut;
    if (waited == Waited::TimedOut) {
        ::kill(-pid, SIGKILL);
        reap(pid, status);
    }
    if (waited != Waited::Ended) return std::nullopt;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool ping_takes_as_option(std::string_view host) {
    return !host.empty() && host.front() == '-';
}

std::vector<std::string> ping_arguments(std::string_view host, std::uint64_t timeout_ms,
                                        std::uint32_t echoes) {
    // iputils reads "-W 0" as "wait forever", so the shortest wait is one millisecond; it
    // refuses waits beyond INT_MAX milliseconds ("bad linger time") and then fails every probe.
    constexpr std::uint64_t LONGEST_MS = INT32_MAX;
    const std::uint64_t ms = std::clamp<std::uint64_t>(timeout_ms, 1, LONGEST_MS);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%llu.%03llu",
                  static_cast<unsigned long long>(ms / 1000),
                  static_cast<unsigned long long>(ms % 1000));
    // "-c" with "-W" counts requests; "-w" would make "-c" count replies and keep a host that
    // loses some sending until the deadline. 0.2 s apart is the shortest interval iputils
    // allows without privileges.
    if (echoes <= 1) return {"-n", "-c", "1", "-W", seconds, "--", std::string(host)};
    return {"-n",    "-c", std::to_string(echoes), "-i", "0.2", "-W",
            seconds, "--", std::string(host)};
}

}  // namespace hostlark::platform
