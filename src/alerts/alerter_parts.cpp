// Apart from the service itself, so that a program which never asks for the system's parts
// (the tests, with their own) does not link the calls behind them.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "alerts/alerter.h"
#include "alerts/channels.h"
#include "platform/command.h"
#include "platform/environment.h"
#include "platform/process.h"

namespace hostlark::alerts {
namespace {

#ifndef _WIN32
// notify-send talks to the session's notification server, which answers at once; one that
// hangs must not hold up the alerts behind it for long.
constexpr std::chrono::seconds NOTIFY_LIMIT{5};
constexpr std::size_t NOTIFY_OUTPUT_LIMIT = 4096;

// Whether a program of that name is on PATH, with the lookup run_captured does: a missing
// program is then told from one that failed.
bool on_path(const std::string& program) {
    const auto path = platform::environment_variable("PATH");
    if (!path) return false;
    std::size_t start = 0;
    while (start <= path->size()) {
        const std::size_t end = std::min(path->find(':', start), path->size());
        const std::filesystem::path dir(path->substr(start, end - start));
        start = end + 1;
        if (dir.empty() || dir.is_relative()) continue;
        std::error_code ec;
        const auto status = std::filesystem::status(dir / program, ec);
        constexpr auto any_exec = std::filesystem::perms::owner_exec |
                                  std::filesystem::perms::group_exec |
                                  std::filesystem::perms::others_exec;
        if (!ec && std::filesystem::is_regular_file(status) &&
            (status.permissions() & any_exec) != std::filesystem::perms::none)
            return true;
    }
    return false;
}

std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

std::string notify_send(const std::string& title, const std::string& body) {
    if (!on_path("notify-send")) return "notify-send not installed";
    const auto output = platform::run_captured("notify-send", notify_send_arguments(title, body),
                                               NOTIFY_LIMIT, NOTIFY_OUTPUT_LIMIT);
    if (!output) return "failed: notify-send did not run or did not end";
    if (output->exit_code == 0) return "sent";
    std::string result = "failed: exit " + std::to_string(output->exit_code);
    if (const std::string line = first_line(output->stderr_bytes); !line.empty())
        result += ": " + clean_notice_text(line, MOST_BODY_BYTES);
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
