#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/posix/fd.h"

// What every child the POSIX side starts is set up with: pipes whose ends no other child
// inherits, owned spawn actions and attributes, its own process group with every signal back
// to its default, and a reap that survives interruptions.
namespace hostlark::platform::posix {

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

inline std::optional<Pipe> make_pipe() {
    int fds[2];
    // CLOEXEC: no other child started meanwhile may inherit these ends.
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

class SpawnActions {
  public:
    SpawnActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnActions() {
        if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
    bool ok_ = false;
};

class SpawnAttributes {
  public:
    SpawnAttributes() { ok_ = ::posix_spawnattr_init(&attr_) == 0; }
    ~SpawnAttributes() {
        if (ok_) ::posix_spawnattr_destroy(&attr_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    bool ok() const { return ok_; }
    posix_spawnattr_t* get() { return &attr_; }

  private:
    posix_spawnattr_t attr_;
    bool ok_ = false;
};

// The child leads a process group of its own, so that a deadline ends whatever it started
// too; it gets every signal back with its default action, whatever mask the calling thread
// runs with.
inline bool set_up_child(SpawnAttributes& attributes) {
    auto* attr = attributes.get();
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    return ::posix_spawnattr_setflags(
               attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0 &&
           ::posix_spawnattr_setpgroup(attr, 0) == 0 &&
           ::posix_spawnattr_setsigmask(attr, &none) == 0 &&
           ::posix_spawnattr_setsigdefault(attr, &all) == 0;
}

// Descriptors other libraries opened without CLOEXEC must not reach the child: all above
// standard error are closed in it, where the C library can.
inline bool close_others_in_child(SpawnActions& actions) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    return ::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1) == 0;
#else
    (void)actions;
    return true;
#endif
}

inline bool reap(pid_t pid, int& status) {
    for (;;) {
        if (::waitpid(pid, &status, 0) == pid) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace hostlark::platform::posix
