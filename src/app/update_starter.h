#pragma once

#include <functional>
#include <string>

#include "model/ui_channel.h"
#include "update/update_run.h"

namespace hostlark {

// The u key's way to the update thread (KeyContext::start_update). A press while a run still
// goes on, which Esc may have hidden, starts nothing: that run's next state shows instead.
std::function<void(UiSender, std::string)> update_starter(UpdateSetup setup);

}  // namespace hostlark
