#pragma once

#include <cstdint>
#include <filesystem>
#include <variant>

#include "platform/result.h"

namespace hostlark::platform {

// An advisory lock on a file, held from `acquire` until the object is destroyed or the process
// ends in any way (the system lets go of it then, so a crash never leaves it held). Two
// programs that share a data directory would drop each other's log rows and overwrite each
// other's saves; the second one finds the lock held and learns who holds it.
class InstanceLock {
  public:
    // Another process holds the lock; `pid` is what it wrote into the file (0 when unknown).
    struct Held {
        std::uint64_t pid = 0;
    };
    using Outcome = std::variant<InstanceLock, Held>;

    // Creates `path` when missing, takes the lock without waiting and writes this process's id
    // into the file.
    static Result<Outcome> acquire(const std::filesystem::path& path);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

  private:
    explicit InstanceLock(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_;
};

}  // namespace hostlark::platform
