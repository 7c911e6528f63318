#pragma once

#include "model/records.h"
#include "platform/channel.h"
#include "platform/stop.h"

namespace hostlark {

using UiSender = platform::Channel<UiMessage>::Sender;
using UiReceiver = platform::Channel<UiMessage>::Receiver;

// Set by the UI thread when the program ends; the background threads watch it.
using StopFlag = platform::StopFlag;

}  // namespace hostlark
