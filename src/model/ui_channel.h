#pragma once

#include <atomic>
#include <memory>

#include "model/records.h"
#include "platform/channel.h"

namespace hostlark {

using UiSender = platform::Channel<UiMessage>::Sender;
using UiReceiver = platform::Channel<UiMessage>::Receiver;

// Set by the UI thread when the program ends; the background threads watch it.
using StopFlag = std::shared_ptr<std::atomic<bool>>;

}  // namespace hostlark
