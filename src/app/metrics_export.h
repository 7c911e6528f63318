#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "metrics/host_counters.h"
#include "metrics/metrics_server.h"
#include "model/app.h"

namespace hostlark {

// The Prometheus exposition of a run: the counters since start, and where the text goes after
// each round of outcomes (the configuration's "metrics_file", its "metrics_listen").
struct MetricsExport {
    metrics::MetricsState state;
    std::optional<std::filesystem::path> file;
    std::optional<metrics::MetricsServer> server;
    // An outcome or a change of the host list since the text was last made.
    bool changed = true;
    std::chrono::steady_clock::time_point published{};
    // Why the endpoint did not start, and why the last write of the file failed.
    std::optional<std::string> endpoint_failure;
    std::optional<std::string> file_failure;
};

// Opens what the configuration names. The endpoint that cannot listen (a bad address, a port
// in use, Windows) is said in App::metrics_failure and the rest goes on without it.
MetricsExport open_metrics_export(App& app);

// For each outcome apply_outcome counted, at the same `now_s`.
void count_outcome(MetricsExport& exported, const App& app, const PingOutcome& outcome,
                   std::int64_t now_s);

// Rounds of outcomes come as often as outcomes do, up to dozens a second with a thousand hosts:
// the text is made and the file replaced (with its flush to the disk) at most this often, the
// rounds in between taken together.
inline constexpr std::chrono::milliseconds METRICS_PUBLISH_GAP{1000};

// After a round of outcomes or a change of the hosts: the text made once, the file replaced
// and the endpoint given it, unless the last time was less than METRICS_PUBLISH_GAP before
// `now` (the change then waits for a later call). A write that fails is said in
// App::metrics_failure until one works. True when the App changed.
bool publish_metrics(MetricsExport& exported, App& app,
                     std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

}  // namespace hostlark
