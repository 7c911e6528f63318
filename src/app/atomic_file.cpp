/*
 * Writes the content to a uniquely named file beside the target, then renames it over the target.
 */
#include "app/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace hostlark {

bool write_file_atomically(const std::filesystem::path& target, std::string_view content) {
    std::string tmp = target.string() + ".tmp-XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < content.size();) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that makes no progress counts as a failure, so the loop cannot spin.
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    // mkstemp creates 0600; data files are ordinary user files.
    if (ok && ::fchmod(fd, 0644) != 0) ok = false;
    // Flushed before the rename, so that the new name does not point at data still unwritten.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) ok = false;
    // Every failure after mkstemp ends here, leaving no stray temporary file.
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

}  // namespace hostlark
