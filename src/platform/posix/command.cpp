#include "platform/command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/command_parts.h"
#include "platform/posix/spawn.h"

extern char** environ;

namespace hostlark::platform {
namespace {

using Clock = std::chrono::steady_clock;

Error system_error(const std::string& context, int code) {
    return Error(context + ": " + std::strerror(code),
                 std::error_code(code, std::generic_category()));
}

// Why `path` could not be run, or nothing when it can: a regular file we may execute.
std::optional<Error> not_runnable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return system_error(path, errno);
    if (!S_ISREG(st.st_mode)) return Error(path + ": not a regular file");
    if (::access(path.c_str(), X_OK) != 0) return system_error(path, errno);
    return std::nullopt;
}

// The PATH our own lookup reads: ours, or the system's default when we have none.
std::string search_path() {
    if (const char* path = std::getenv("PATH")) return path;
    const std::size_t size = ::confstr(_CS_PATH, nullptr, 0);
    if (size == 0) return "/usr/bin:/bin";
    std::string path(size, '\0');
    ::confstr(_CS_PATH, path.data(), size);
    path.resize(size - 1);
    return path;
}

// The file `name` names. One with a slash is taken as it is; any other is looked up on PATH,
// where an empty or relative entry would stand for the current directory and is skipped, so
// that a program planted wherever we happen to run is never the one started.
Result<std::string> resolve(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        if (auto why = not_runnable(name)) return fail(std::move(*why));
        return name;
    }
    const std::string path = search_path();
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        const std::string_view dir(path.data() + start, end - start);
        start = end + 1;
        if (dir.empty() || dir.front() != '/') continue;
        std::string candidate(dir);
        if (candidate.back() != '/') candidate += '/';
        candidate += name;
        if (!not_runnable(candidate)) return candidate;
    }
    return fail(name + ": not found on PATH");
}

Result<std::vector<std::string>> child_environment(const EnvironmentPairs& pairs) {
    std::vector<std::string> inherited;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        inherited.emplace_back(*entry);
    return merged_environment(inherited, pairs, false);
}

std::vector<char*> pointers_to(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (const auto& s : strings)
        pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Keeps the first COMMAND_ERROR_KEPT bytes; false at the end of the stream.
bool read_some(int fd, std::string& kept) {
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno == EAGAIN;
        if (n == 0) return false;
        const std::size_t room = COMMAND_ERROR_KEPT - std::min(COMMAND_ERROR_KEPT, kept.size());
        kept.append(buf, std::min(room, static_cast<std::size_t>(n)));
        return true;
    }
}

// Whether `fd` has something to read (or its end) within `wait_ms`.
bool readable(int fd, int wait_ms) {
    pollfd p{fd, POLLIN, 0};
    const int got = ::poll(&p, 1, wait_ms);
    return got > 0;
}

}  // namespace

Result<CommandEnd> run_command(const std::vector<std::string>& command,
                               const EnvironmentPairs& environment,
                               std::chrono::milliseconds time_limit) {
    const auto deadline = Clock::now() + time_limit;
    if (auto ok = check_arguments(command); !ok) return fail(std::move(ok.error()));
    auto program = resolve(command.front());
    if (!program) return fail(std::move(program.error()));
    auto env = child_environment(environment);
    if (!env) return fail(std::move(env.error()));

    auto err_pipe = posix::make_pipe();
    if (!err_pipe) return fail(system_error("cannot make a pipe for " + command.front(), errno));
    posix::SpawnActions actions;
    posix::SpawnAttributes attributes;
    if (!actions.ok() || !attributes.ok() || !posix::set_up_child(attributes) ||
        ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0) !=
            0 ||
        ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY,
                                           0) != 0 ||
        ::posix_spawn_file_actions_adddup2(actions.get(), err_pipe->write.get(), STDERR_FILENO) !=
            0 ||
        !posix::close_others_in_child(actions))
        return fail("cannot set up the start of " + command.front());

    auto argv = pointers_to(command);
    auto envp = pointers_to(*env);
    pid_t pid = -1;
    if (const int code = ::posix_spawn(&pid, program->c_str(), actions.get(), attributes.get(),
                                       argv.data(), envp.data());
        code != 0)
        return fail(system_error("cannot start " + *program, code));
    // Our copy of the write end must go, or the reads below never see the end.
    err_pipe->write.reset();

    // The command's end is its own process's; while it runs, its standard error is read so
    // that it never blocks on a full pipe. Once that pipe has ended, or when something the
    // command started keeps it open, the process is looked at after pauses that grow to 50 ms.
    std::string errors;
    bool errors_open = true;
    std::chrono::milliseconds pause(1);
    int status = 0;
    bool ended = false;
    for (;;) {
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid) {
            ended = true;
            break;
        }
        if (got < 0 && errno != EINTR) {
            const int code = errno;
            ::kill(-pid, SIGKILL);
            posix::reap(pid, status);
            return fail(system_error("cannot wait for " + command.front(), code));
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        const auto wait = std::min(pause, left);
        if (errors_open && readable(err_pipe->read.get(), static_cast<int>(wait.count()))) {
            errors_open = read_some(err_pipe->read.get(), errors);
            pause = std::chrono::milliseconds(1);
            continue;
        }
        if (!errors_open) std::this_thread::sleep_for(wait);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }

    CommandEnd end;
    if (!ended) {
        // Not reaped yet, so its process group is still its own to end.
        ::kill(-pid, SIGKILL);
        posix::reap(pid, status);
        end.kind = CommandEnd::Kind::TimedOut;
    } else if (WIFSIGNALED(status)) {
        end.kind = CommandEnd::Kind::Signalled;
        end.exit_code = WTERMSIG(status);
    } else {
        end.exit_code = WEXITSTATUS(status);
    }
    // What it wrote just before it ended; anything it left running writes on into a closed
    // pipe.
    while (errors_open && errors.size() < COMMAND_ERROR_KEPT && readable(err_pipe->read.get(), 0))
        errors_open = read_some(err_pipe->read.get(), errors);
    end.first_error_line = first_line(errors);
    return end;
}

bool flash_console_window() {
    return false;
}

}  // namespace hostlark::platform
