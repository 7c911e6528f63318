// Apart from the service itself, so that a program which never asks for the system's parts
// (the tests, with their own) does not link the calls behind them.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "alerts/alerter.h"
#include "alerts/channels.h"
#include "platform/command.h"

namespace hostlark::alerts {
namespace {

#ifndef _WIN32
// notify-send talks to the session's notification server, which answers at once; one that
// hangs must not hold up the alerts behind it for long.
constexpr std::chrono::seconds NOTIFY_LIMIT{5};

std::string notify_send(const std::string& title, const std::string& body) {
    // The lookup of the user's commands: PATH only, never the current directory.
    std::vector<std::string> command{"notify-send"};
    for (std::string& argument : notify_send_arguments(title, body))
        command.push_back(std::move(argument));
    const auto end = platform::run_command(command, {}, NOTIFY_LIMIT);
    if (!end) {
        if (end.error().text.ends_with("not found on PATH")) return "notify-send not installed";
        return "failed: " + clean_notice_text(end.error().text, MOST_BODY_BYTES);
    }
    if (end->kind == platform::CommandEnd::Kind::Exited && end->exit_code == 0) return "sent";
    if (end->kind != platform::CommandEnd::Kind::Exited)
        return "failed: notify-send did not run or did not end";
    std::string result = "failed: exit " + std::to_string(end->exit_code);
    if (!end->first_error_line.empty())
        result += ": " + clean_notice_text(end->first_error_line, MOST_BODY_BYTES);
    return result;
}
#else
// A Windows console shows no notices of its own; its taskbar button flashing is what reaches
// a user looking elsewhere.
std::string flash_window(const std::string&, const std::string&) {
    return platform::flash_console_window() ? "sent" : "no console window to flash";
}
#endif

}  // namespace

AlerterParts real_alerter_parts(std::filesystem::path log_path) {
    AlerterParts parts;
    parts.run_command = [](const std::vector<std::string>& command,
                           const platform::EnvironmentPairs& environment,
                           std::chrono::milliseconds limit) {
        return platform::run_command(command, environment, limit);
    };
#ifndef _WIN32
    parts.notify_desktop = notify_send;
#else
    parts.notify_desktop = flash_window;
    parts.desktop_rings_bell = true;
#endif
    parts.log_path = std::move(log_path);
    return parts;
}

}  // namespace hostlark::alerts
