#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace hostlark::platform {

// A stop that one thread gives and any other sees: by asking, by a wait that ends as soon as
// it is given, or by a wake-up it registers, so that a thread blocked in the system (a network
// poll, say) is woken at once instead of looking again every so often. Once given it stays.
class Stop {
  public:
    Stop() = default;
    Stop(const Stop&) = delete;
    Stop& operator=(const Stop&) = delete;

    // From any thread, as often as wanted; the wake-ups run once, on the first.
    void request();
    bool requested() const noexcept { return given_.load(std::memory_order_acquire); }

    // Waits until the stop is given or `timeout` has passed; true when it was given.
    bool wait_for(std::chrono::steady_clock::duration timeout);

    // Runs `wake` when the stop is given (at once, on this thread, when it already has been)
    // for as long as the watch lives, which must not outlive the stop. It runs under the
    // stop's lock, so once the watch is gone it is never called again; it must be quick and
    // must not touch this stop.
    class Watch {
      public:
        Watch(Watch&& other) noexcept
            : stop_(std::exchange(other.stop_, nullptr)), id_(other.id_) {}
        Watch& operator=(Watch&&) = delete;
        Watch(const Watch&) = delete;
        ~Watch();

      private:
        friend class Stop;
        Watch(Stop* stop, std::uint64_t id) : stop_(stop), id_(id) {}
        Stop* stop_;
        std::uint64_t id_;
    };
    [[nodiscard]] Watch watch(std::function<void()> wake);

  private:
    std::atomic<bool> given_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::uint64_t, std::function<void()>> wakes_;
    std::uint64_t next_id_ = 0;
};

// Shared by the thread that gives it and those that watch it.
using StopFlag = std::shared_ptr<Stop>;

inline StopFlag make_stop() {
    return std::make_shared<Stop>();
}

// Whether a stop that may be absent has been given.
inline bool stop_requested(const StopFlag& stop) {
    return stop && stop->requested();
}

}  // namespace hostlark::platform
