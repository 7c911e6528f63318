#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/posix/fd.h"

namespace hostlark {
namespace {

using platform::posix::read_all;
using platform::posix::UniqueFd;
using platform::posix::write_all;

Error os_error() {
    return platform::posix::errno_error();
}

}  // namespace

Result<std::string> read_whole_file(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return os_error();
    std::string text;
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && st.st_size > 0)
        text.reserve(static_cast<std::size_t>(st.st_size));
    if (!read_all(fd.get(), [&](std::string_view piece) { text.append(piece); })) return os_error();
    return text;
}

Result<void> read_file_pieces(const std::filesystem::path& path,
                              const std::function<void(std::string_view)>& sink) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return os_error();
    if (!read_all(fd.get(), sink)) return os_error();
    return success();
}

bool write_file_atomically(const std::filesystem::path& target, std::string_view content) {
    std::string tmp = target.string() + ".tmp-XXXXXX";
    UniqueFd fd(::mkstemp(tmp.data()));
    if (!fd) return false;
    bool ok = write_all(fd.get(), content);
    // mkstemp creates 0600; data files are ordinary user files.
    if (ok && ::fchmod(fd.get(), 0644) != 0) ok = false;
    if (ok && ::fsync(fd.get()) != 0) ok = false;
    if (!fd.close()) ok = false;
    if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

Result<bool> create_new_file(const std::filesystem::path& path, std::string_view content) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd) {
        if (errno == EEXIST) return false;
        return os_error();
    }
    if (!write_all(fd.get(), content)) return os_error();
    if (!fd.close()) return os_error();
    return true;
}

Result<void> append_to_file(const std::filesystem::path& path, std::string_view bytes) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (!fd) return os_error();
    if (!write_all(fd.get(), bytes)) return os_error();
    if (!fd.close()) return os_error();
    return success();
}

Result<void> write_whole_file(const std::filesystem::path& path, std::string_view content) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd) return os_error();
    if (!write_all(fd.get(), content)) return os_error();
    if (::fsync(fd.get()) != 0 && errno != EINVAL) return os_error();
    if (!fd.close()) return os_error();
    return success();
}

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
#ifdef __APPLE__
    const auto& m = st.st_mtimespec;
#else
    const auto& m = st.st_mtim;
#endif
    return FileStamp{static_cast<std::uint64_t>(st.st_size),
                     static_cast<std::int64_t>(m.tv_sec) * 1'000'000'000 + m.tv_nsec};
}

}  // namespace hostlark
