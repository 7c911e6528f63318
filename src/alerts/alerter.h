#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "alerts/notice.h"
#include "model/records.h"
#include "platform/command.h"
#include "platform/result.h"

namespace hostlark::alerts {

// What the service tells the app: a record for the events list, or a notice only the UI thread
// may write to the terminal (see terminal_notice_bytes).
using Report = std::variant<AlertRecord, msg::TerminalNotice>;
// Called from the service's own thread, one report at a time.
using ReportSink = std::function<void(Report)>;
using CommandRunner = std::function<platform::Result<platform::CommandEnd>(
    const std::vector<std::string>&, const platform::EnvironmentPairs&, std::chrono::milliseconds)>;
// Shows a desktop notice; returns what the record says of it: "sent", "notify-send not
// installed", "failed: exit 1".
using DesktopNotifier =
    std::function<std::string(const std::string& title, const std::string& body)>;

// What the service reaches the world through; tests give their own.
struct AlerterParts {
    CommandRunner run_command = nullptr;
    DesktopNotifier notify_desktop = nullptr;
    std::filesystem::path log_path = {};  // empty: records go to no file
    std::chrono::steady_clock::duration group_window = GROUP_WINDOW;
    // A desktop notice that only flashes a window (Windows) comes with the terminal's bell, as
    // if the bell were on too.
    bool desktop_rings_bell = false;
};

// The system's own: platform::run_command, and notify-send on POSIX (found on PATH) or the
// console window's flashing on Windows.
AlerterParts real_alerter_parts(std::filesystem::path log_path);

// Commands that may run at once; more wait, up to MAX_QUEUED, and the oldest waiting one is
// dropped for a new one past that: a command that hangs until its time-out must not pile up
// processes, and a storm of alerts is told by the newest.
inline constexpr std::size_t MAX_RUNNING = 3;
inline constexpr std::size_t MAX_QUEUED = 32;

struct AlerterState;

// The alert delivery: takes confirmed changes from any thread, groups them, and delivers each
// notice through every channel that is on, on threads of its own. Every record goes to the
// sink and to the alerts file. Destroying it stops it: what is held or waiting is dropped, and
// commands already running are waited for, each within its own time-out.
class Alerter {
  public:
    Alerter(AlertSettings settings, AlerterParts parts, ReportSink sink);
    ~Alerter();
    Alerter(const Alerter&) = delete;
    Alerter& operator=(const Alerter&) = delete;

    // Applies to notices delivered from now on; a command already waiting keeps its own.
    void set_settings(AlertSettings settings);
    // Never waits for a delivery.
    void post(HostChange change);
    // A test notice through every channel that is on, at once; when none is, a record says so.
    void send_test(std::string time);

  private:
    std::unique_ptr<AlerterState> state_;
    std::optional<std::thread> service_;
    std::vector<std::thread> runners_;
};

}  // namespace hostlark::alerts
