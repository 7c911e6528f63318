#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/wake_event.h"

namespace hostlark::platform {

// An unbounded channel: any number of senders, one receiver. Sending never blocks; the
// receiver only ever takes what is already waiting. Each send raises the channel's wake event,
// so a receiver can sleep until a message comes (platform::wait_console_input) and then take
// everything waiting.
template <class T>
class Channel {
    struct State {
        std::mutex mutex;
        std::deque<T> queue;
        bool receiver_alive = true;
        platform::WakeEvent wake;  // none when it could not be created
    };

  public:
    class Sender {
      public:
        // False when the receiver is gone; the value is then dropped.
        bool send(T value) const {
            {
                std::lock_guard lock(state_->mutex);
                if (!state_->receiver_alive) return false;
                state_->queue.push_back(std::move(value));
            }
            // Raised after the message is in place: a receiver it wakes finds it.
            if (state_->wake) platform::raise_wake_event(*state_->wake);
            return true;
        }

      private:
        friend class Channel;
        explicit Sender(std::shared_ptr<State> s) : state_(std::move(s)) {}
        std::shared_ptr<State> state_;
    };

    class Receiver {
      public:
        Receiver(Receiver&&) noexcept = default;
        Receiver& operator=(Receiver&&) noexcept = default;
        Receiver(const Receiver&) = delete;
        Receiver& operator=(const Receiver&) = delete;
        ~Receiver() {
            if (!state_) return;
            std::lock_guard lock(state_->mutex);
            state_->receiver_alive = false;
            state_->queue.clear();
        }

        // Nothing when the channel has no wake event: the receiver must then look on its own.
        platform::WakeEventObject* wake_event() const { return state_->wake.get(); }

        std::optional<T> try_recv() {
            std::lock_guard lock(state_->mutex);
            if (state_->queue.empty()) return std::nullopt;
            T value = std::move(state_->queue.front());
            state_->queue.pop_front();
            return value;
        }

      private:
        friend class Channel;
        explicit Receiver(std::shared_ptr<State> s) : state_(std::move(s)) {}
        std::shared_ptr<State> state_;
    };

    static std::pair<Sender, Receiver> make() {
        auto wake = platform::create_wake_event();
        return make(wake ? std::move(wake).value() : platform::WakeEvent{});
    }
    static std::pair<Sender, Receiver> make(platform::WakeEvent wake) {
        auto state = std::make_shared<State>();
        state->wake = std::move(wake);
        return {Sender(state), Receiver(state)};
    }
};

}  // namespace hostlark::platform
