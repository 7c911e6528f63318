#pragma once

#include <memory>

namespace hostlark::platform {

// A reader-writer lock with the standard lock interface, so std::shared_lock and
// std::unique_lock work with it. std::shared_mutex on POSIX; an SRWLOCK on Windows, where the
// toolchain's std::shared_mutex loses updates under contention.
class RwLock {
  public:
    RwLock();
    ~RwLock();
    RwLock(const RwLock&) = delete;
    RwLock& operator=(const RwLock&) = delete;

    void lock();
    void unlock();
    void lock_shared();
    void unlock_shared();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace hostlark::platform
