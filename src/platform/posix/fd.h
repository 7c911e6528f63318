#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/result.h"

// File-descriptor plumbing shared by the POSIX side: an owning descriptor, whole writes and
// reads that survive interruptions, and errno as an Error.
namespace hostlark::platform::posix {

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Hands the descriptor over; this object no longer closes it.
    int release() { return std::exchange(fd_, -1); }
    // Closes now, for callers that need to know whether the close worked.
    bool close() {
        const int fd = std::exchange(fd_, -1);
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int fd_ = -1;
};

// errno as the system describes it; a call that failed without setting errno was an I/O error.
inline Error errno_error() {
    const int code = errno != 0 ? errno : EIO;
    return Error(std::generic_category().message(code),
                 std::error_code(code, std::generic_category()));
}

inline bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Hands everything up to the end of the file to `sink`, in pieces of at most `piece_size`.
template <class Sink>
bool read_all(int fd, Sink&& sink, std::size_t piece_size = 65536) {
    std::vector<char> buf(piece_size > 0 ? piece_size : 1);
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        sink(std::string_view(buf.data(), static_cast<std::size_t>(n)));
    }
}

}  // namespace hostlark::platform::posix
