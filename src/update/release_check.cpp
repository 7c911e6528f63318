#include "update/release_check.h"

#include "platform/thread.h"
#include "update/https_client.h"
#include "update/release_data.h"
#include "update/version_compare.h"

namespace hostlark {
namespace {

// Waits out `pause` unless the stop is given first, which ends the wait at once. True when the
// whole pause passed.
bool pause_unless_stopped(std::chrono::milliseconds pause, const StopFlag& stop) {
    return !stop->wait_for(pause);
}

}  // namespace

std::optional<std::string> fetch_latest_version(const Endpoint& endpoint, const StopFlag& stop) {
    auto body =
        https_get_text(update_request(release_url(endpoint), CHECK_USER_AGENT,
                                      std::chrono::seconds(10), endpoint.extra_ca_file, stop),
                       MAX_RELEASE_DATA);
    if (!body || platform::stop_requested(stop)) return std::nullopt;
    const auto release = parse_release_data(*body);
    if (!release) return std::nullopt;
    return release_version(*release);
}

void run_release_check(UiSender sender, std::string current_version, StopFlag stop,
                       Endpoint endpoint, std::chrono::milliseconds pause) {
    if (!pause_unless_stopped(pause, stop)) return;
    auto latest = fetch_latest_version(endpoint, stop);
    if (!latest || !is_newer(current_version, *latest)) return;
    // A closed channel means the UI has ended; the news goes nowhere then.
    (void)sender.send(msg::NewVersion{std::move(*latest)});
}

std::optional<std::thread> start_release_check(UiSender sender, std::string current_version,
                                               StopFlag stop, Endpoint endpoint) {
    return platform::start_thread([sender = std::move(sender),
                                   current_version = std::move(current_version),
                                   stop = std::move(stop), endpoint = std::move(endpoint)] {
        run_release_check(sender, current_version, stop, endpoint);
    });
}

}  // namespace hostlark
