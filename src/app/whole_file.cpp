/*
 * Reads a file to its end through POSIX calls and turns a failing open or read into an error text.
 */
#include "app/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace hostlark {

Result<std::string> read_whole_file(const std::filesystem::path& path) {
    auto os_error = [] { return Error{std::generic_category().message(errno)}; };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return os_error();
    std::string text;
    struct stat st {};
    // The size is only a hint for the allocation: the loop reads to the end whatever fstat says.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Taken before close, which may change errno.
            Error error = os_error();
            ::close(fd);
            return error;
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

}  // namespace hostlark
