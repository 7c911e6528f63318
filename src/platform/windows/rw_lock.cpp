/*
 * Implements the reader-writer lock over a Windows SRWLOCK, which is not recursive: a thread must
 * release in the mode it acquired before it acquires again.
 */
#include "platform/rw_lock.h"

#include "platform/windows/win32.h"

namespace hostlark::platform {

struct RwLock::Impl {
    SRWLOCK lock = SRWLOCK_INIT;
};

RwLock::RwLock() : impl_(std::make_unique<Impl>()) {}
RwLock::~RwLock() = default;

void RwLock::lock() {
    ::AcquireSRWLockExclusive(&impl_->lock);
}
void RwLock::unlock() {
    ::ReleaseSRWLockExclusive(&impl_->lock);
}
void RwLock::lock_shared() {
    ::AcquireSRWLockShared(&impl_->lock);
}
void RwLock::unlock_shared() {
    ::ReleaseSRWLockShared(&impl_->lock);
}

}  // namespace hostlark::platform
