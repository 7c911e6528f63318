#pragma once

#include "app/records.h"
#include "monitor/channel.h"

namespace hostlark {

using UiSender = Channel<UiMessage>::Sender;
using UiReceiver = Channel<UiMessage>::Receiver;

}  // namespace hostlark
