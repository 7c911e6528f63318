#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

namespace hostlark::testing {

// Makes a directory refuse new entries for the guard's lifetime: by its mode, or, for root,
// whom modes do not stop, by the immutable attribute.
class Unwritable {
  public:
    explicit Unwritable(const std::filesystem::path& dir) : dir_(dir) {
        std::filesystem::permissions(dir_, std::filesystem::perms(0555));
        if (!can_create()) return;
        const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            immutable_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0) ::close(fd);
    }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;
    ~Unwritable() {
        if (immutable_) {
            const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            ::close(fd);
        }
        std::filesystem::permissions(dir_, std::filesystem::perms(0755));
    }
    // False where neither works (root without the attribute): the caller skips then.
    bool holds() const { return !can_create(); }

  private:
    bool can_create() const {
        const auto probe = dir_ / "probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) return false;
        ::close(fd);
        ::unlink(probe.c_str());
        return true;
    }
    std::filesystem::path dir_;
    bool immutable_ = false;
};

}  // namespace hostlark::testing
