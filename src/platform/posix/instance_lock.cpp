#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "platform/posix/fd.h"

namespace hostlark::platform {
namespace {

constexpr std::intptr_t NO_FD = -1;

std::uint64_t read_pid(int fd) {
    char buffer[32];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0) return 0;
    std::uint64_t pid = 0;
    for (ssize_t i = 0; i < n && buffer[i] >= '0' && buffer[i] <= '9'; ++i)
        pid = pid * 10 + static_cast<std::uint64_t>(buffer[i] - '0');
    return pid;
}

}  // namespace

Result<InstanceLock::Outcome> InstanceLock::acquire(const std::filesystem::path& path) {
    // flock, not fcntl locks: those belong to the process and a second open of the same file in
    // this process would silently release them.
    posix::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
    // Another user's lock file in a shared portable folder may be readable only; a lock needs
    // no more than that.
    const bool writable = static_cast<bool>(fd);
    if (!fd && (errno == EACCES || errno == EROFS))
        fd = posix::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) return fail(posix::errno_error());
    for (;;) {
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return Outcome{Held{read_pid(fd.get())}};
        return fail(posix::errno_error());
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (writable &&
        (::ftruncate(fd.get(), 0) != 0 || ::pwrite(fd.get(), pid.data(), pid.size(), 0) < 0))
        return fail(posix::errno_error());
    return Outcome{InstanceLock(static_cast<std::intptr_t>(fd.release()))};
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : handle_(std::exchange(other.handle_, NO_FD)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        if (handle_ != NO_FD) ::close(static_cast<int>(handle_));
        handle_ = std::exchange(other.handle_, NO_FD);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    if (handle_ != NO_FD) ::close(static_cast<int>(handle_));
}

}  // namespace hostlark::platform
