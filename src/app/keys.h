#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "alerts/notice.h"
#include "model/app.h"
#include "model/ui_channel.h"
#include "monitor/schedule.h"
#include "storage/data_paths.h"
#include "term/event.h"

namespace hostlark {

// What the key handlers reach outside App. The lookups are functions so that tests can stand
// in for the file system and the user's folders.
struct KeyContext {
    ProbeScheduleData& schedule;
    DataPaths paths;
    UiSender sender;
    std::function<std::optional<std::filesystem::path>()> portable_dir;
    std::function<std::optional<std::filesystem::path>()> profile_dir;
    // Starts the update thread with its own sender and the version to install.
    std::function<void(UiSender, std::string)> start_update;
    // Stops the program as Ctrl+Z does in a shell, the terminal given back until it continues;
    // none where there is no job control.
    std::function<void()> suspend = {};
    // What the alerting is handed: a host's confirmed change, and the user's test alert.
    std::function<void(alerts::HostChange)> post_alert = {};
    std::function<void()> test_alert = {};
    // The clock the outage list opens a history view by.
    std::function<std::chrono::system_clock::time_point()> now = [] {
        return std::chrono::system_clock::now();
    };
};

// Handles one key press in the current mode. Returns true when the user asked to quit.
bool handle_key(App& app, const term::KeyEvent& key, KeyContext& ctx);

}  // namespace hostlark
