/*
 * Sets a flag under the mutex that waits and registrations also take, so a stop cannot slip in
 * between a waiter's check and its sleep.
 */
#include "platform/stop.h"

namespace hostlark::platform {

void Stop::request() {
    std::lock_guard lock(mutex_);
    if (given_.exchange(true, std::memory_order_acq_rel)) return;
    changed_.notify_all();
    for (auto& [id, wake] : wakes_)
        wake();
}

bool Stop::wait_for(std::chrono::steady_clock::duration timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return requested(); });
}

Stop::Watch Stop::watch(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    // Stored below even so, but never run again: later requests return early.
    if (requested()) wake();
    const std::uint64_t id = next_id_++;
    wakes_.emplace(id, std::move(wake));
    return Watch(this, id);
}

Stop::Watch::~Watch() {
    // Moved from: the new owner unregisters.
    if (stop_ == nullptr) return;
    std::lock_guard lock(stop_->mutex_);
    stop_->wakes_.erase(id_);
}

}  // namespace hostlark::platform
