/*
 * Keeps the metrics text of a run current in a file and at an endpoint. Outcomes are added to one
 * shared state and mark it changed; a later publish renders the text once for both outputs.
 * Failures of either output are joined into App::metrics_failure, and the App counts as changed
 * when that message differs from before.
 */
#include "app/metrics_export.h"

#include <utility>

#include "metrics/exposition.h"
#include "metrics/metrics_file.h"
#include "model/listen_address.h"
#include "platform/paths.h"

namespace hostlark {

MetricsExport open_metrics_export(App& app) {
    MetricsExport exported;
    if (app.config.metrics_file) exported.file = platform::path_from_utf8(*app.config.metrics_file);
    if (app.config.metrics_listen) {
        const auto address = parse_listen_address(*app.config.metrics_listen);
        // The server is handed a first text rendered from the fresh state, so it has something to
        // serve before the first publish.
        auto server = address ? metrics::MetricsServer::start(
                                    *address, metrics::render_exposition(exported.state, app))
                              : platform::Result<metrics::MetricsServer>(platform::fail(
                                    "not an address: " + *app.config.metrics_listen));
        if (server)
            exported.server = std::move(*server);
        else
            exported.endpoint_failure = "metrics endpoint: " + server.error().text;
    }
    app.metrics_failure = exported.endpoint_failure;
    return exported;
}

void count_outcome(MetricsExport& exported, const App& app, const PingOutcome& outcome,
                   std::int64_t now_s) {
    metrics::record_outcome(exported.state, app.host_states, outcome, now_s);
    exported.changed = true;
}

bool publish_metrics(MetricsExport& exported, App& app, std::chrono::steady_clock::time_point now) {
    if (!exported.changed || (!exported.file && !exported.server)) return false;
    // With a last publication at 10.0 s, a call at 10.4 s leaves `changed` set and returns, and
    // one at 11.0 s publishes. A `now` before the last publication is not held back.
    if (now - exported.published < METRICS_PUBLISH_GAP && now >= exported.published) return false;
    exported.changed = false;
    exported.published = now;
    metrics::forget_removed_hosts(exported.state, app.host_states);
    std::string text = metrics::render_exposition(exported.state, app);
    exported.file_failure.reset();
    if (exported.file) {
        if (auto written = metrics::write_metrics_file(*exported.file, text); !written)
            exported.file_failure = "metrics file: " + written.error().text;
    }
    // The text is moved away here, so the file has to be written first.
    if (exported.server) exported.server->publish(std::move(text));
    std::optional<std::string> failure = exported.endpoint_failure;
    if (exported.file_failure)
        failure = failure ? *failure + "; " + *exported.file_failure : *exported.file_failure;
    if (app.metrics_failure == failure) return false;
    app.metrics_failure = std::move(failure);
    return true;
}

}  // namespace hostlark
