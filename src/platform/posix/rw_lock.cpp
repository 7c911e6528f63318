/*
 * Forwards each lock call to a std::shared_mutex on the heap, so that the shared header names no
 * platform type; each unlock must match its lock.
 */
#include "platform/rw_lock.h"

#include <shared_mutex>

namespace hostlark::platform {

struct RwLock::Impl {
    std::shared_mutex mutex;
};

RwLock::RwLock() : impl_(std::make_unique<Impl>()) {}
RwLock::~RwLock() = default;

void RwLock::lock() {
    impl_->mutex.lock();
}
void RwLock::unlock() {
    impl_->mutex.unlock();
}
void RwLock::lock_shared() {
    impl_->mutex.lock_shared();
}
void RwLock::unlock_shared() {
    impl_->mutex.unlock_shared();
}

}  // namespace hostlark::platform
