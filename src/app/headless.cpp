/*
 * Runs the monitor as a service: it takes the data directory's lock, loads the configuration,
 * starts the MonitorCore and loops until a stop is requested. Each pass waits on one wake event,
 * applies the queued messages to App, logs new notices, publishes metrics and, when due, compacts
 * the log and keeps the roll-ups. Failures compares App's failure texts with those last seen, so
 * the log gets changes and not repeats. The lock comes before the configuration is read or a file
 * removed, and a stop ends with finish() and a last publish.
 */
#include "app/headless.h"

#include <chrono>
#include <optional>
#include <string>
#include <variant>

#include "app/main_loop.h"
#include "app/metrics_export.h"
#include "app/monitor_core.h"
#include "app/rollup_keeping.h"
#include "app/run_paths.h"
#include "model/listen_address.h"
#include "monitor/uptime_log.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/instance_lock.h"
#include "platform/local_time.h"
#include "platform/paths.h"
#include "platform/shutdown_signal.h"
#include "report/iso_time.h"
#include "report/printable.h"
#include "storage/config.h"
#include "ui/theme.h"

namespace hostlark {
namespace {

// One line a message, with the time, as a service's log takes it: no escape sequence, and no
// host name that could break a line in two.
void log_line(const std::string& text) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const auto clock = platform::local_clock(now);
    // The stamp falls back to UTC when there is no local clock, so a line is written either way.
    const std::string stamp = report::iso8601(clock ? *clock : report::utc_clock(now));
    (void)platform::write_error_line(stamp + " hostlark: " + report::printable(text));
}

// The failures the screen keeps in its footer, said once each as they come, and once more
// when they are gone.
struct Failures {
    std::optional<std::string> save, log, rollups, metrics;

    // With `seen` empty, a `now` of "disk full" logs an error; the same text on the next pass is
    // silent, a different one logs again, and an empty `now` logs the recovery.
    void note(const std::optional<std::string>& now, std::optional<std::string>& seen,
              const char* what) {
        if (now == seen) return;
        if (now)
            log_line("error: " + std::string(what) + *now);
        else if (seen)
            log_line(std::string(what) + "working again");
        seen = now;
    }
    void note_all(const App& app) {
        note(app.save_failure, save, "changes not saved: ");
        note(app.log_backlog.failure, log, "outcomes not logged: ");
        note(app.rollup_failure, rollups, "history not kept: ");
        note(app.metrics_failure, metrics, "");
    }
};

std::string started_text(const MonitorCore& core, std::string_view version) {
    const App& app = core.app;
    std::string text = "hostlark " + std::string(version) + " started headless: " +
                       std::to_string(app.host_states.size()) +
                       (app.host_states.size() == 1 ? " host" : " hosts") + ", data in " +
                       platform::path_to_utf8(core.paths.uptime_log_path.parent_path());
    if (app.config.metrics_file) text += ", metrics file " + *app.config.metrics_file;
    // The host comes from the configuration and the port from the running server. The dereferences
    // rely on a server existing only where metrics_listen holds an address that parses.
    if (core.metrics.server)
        text += ", metrics on http://" +
                listen_address_text(ListenAddress{
                    parse_listen_address(*app.config.metrics_listen)->host,
                    core.metrics.server->port()}) +
                "/metrics";
    return text;
}

}  // namespace

int run_headless(const RunOptions& options, std::string_view version) {
    const DataPaths paths = run_data_paths(options);
    auto locked = platform::InstanceLock::acquire(paths.lock_path);
    // `locked` stays in scope until the return, so the lock is held for the whole run. A lock held
    // elsewhere ends the run here; a failure to try for the lock does not.
    if (locked) {
        if (const auto* held = std::get_if<platform::InstanceLock::Held>(&*locked)) {
            log_line("error: " + data_dir_in_use_text(paths, held->pid));
            return 1;
        }
    }
    ConfigLoad loaded = load_config_file(paths.config_path, paths.hosts_csv_path);
    if (loaded.problem)
        log_line("error: " + *loaded.problem + "; probing the hosts of " +
                 (loaded.source == ConfigLoad::Source::HostsCopy ? "hosts.csv"
                                                                 : "the built-in list") +
                 " and keeping the file as it is");
    if (loaded.left_out > 0)
        log_line(std::to_string(loaded.left_out) + " hosts left out: name longer than " +
                 std::to_string(MAX_HOST_NAME_BYTES) + " bytes");
    // Done after the lock is tried, as a temporary file here could be one that another running
    // instance is still writing.
    for (const auto* path :
         {&paths.config_path, &paths.hosts_csv_path, &paths.uptime_log_path, &paths.alerts_log_path,
          &paths.hour_rollups_path, &paths.day_rollups_path})
        platform::remove_stale_temporary_files(*path);

    auto started = MonitorCore::start(paths, std::move(loaded.config), build_themes());
    if (!started) {
        log_line("error: " + started.error().text);
        return 1;
    }
    MonitorCore& core = **started;
    App& app = core.app;
    // An unusable configuration is never saved over, here as on the screen.
    app.keep_config_before_save = loaded.problem.has_value();
    // Declared out here because `wake` may point into it, and before `signals`, which uses the
    // event and so is destroyed first.
    platform::WakeEvent own_wake;
    platform::WakeEventObject* wake = core.receiver.wake_event();
    // A receiver with no event of its own cannot cut the wait short; outcomes are then picked up
    // when the wait times out.
    if (!wake) {
        auto created = platform::create_wake_event();
        if (!created) {
            log_line("error: " + created.error().text);
            return 1;
        }
        own_wake = std::move(*created);
        wake = own_wake.get();
    }
    auto signals = platform::ShutdownSignals::install(*wake);
    if (!signals) {
        log_line("error: " + signals.error().text);
        return 1;
    }
    KeyContext keys = core.key_context({}, {}, {}, {});
    log_line(started_text(core, version));
    Failures failures;
    // Failures from the start itself are logged now rather than after the first wait.
    failures.note_all(app);

    CompactionTimer compaction(std::chrono::system_clock::now());
    while (!signals->requested()) {
        // Woken by an outcome (the channel), a stop request, or the next second at the latest.
        (void)platform::wait_wake_event(*wake, pass_wait(std::chrono::system_clock::now(), true));
        // Empties the queue, since one wake can stand for several outcomes.
        while (auto message = core.receiver.try_recv()) {
            core.metrics.changed = true;
            (void)apply_message(app, std::move(*message), keys, &core.metrics);
        }
        // No terminal rings its bell here: the notice goes to the log instead.
        for (const msg::TerminalNotice& notice : app.terminal_notices)
            log_line("alert: " + notice.title + ": " + notice.body);
        app.terminal_notices.clear();
        (void)publish_metrics(core.metrics, app);
        const auto now = std::chrono::system_clock::now();
        if (compaction.due(now)) {
            (void)compact_log(paths.uptime_log_path, app.host_states, app.log_tally,
                              log_bounds(app.config.log_keep_rows));
            (void)keep_rollups(app, paths, now);
        }
        failures.note_all(app);
    }

    log_line(std::string("stopping (") + signals->reason() + ")");
    // finish() goes before the last publish and note_all, so that what it applies or fails to
    // write still reaches the metrics and the log. The publish is given a time one gap ahead, so
    // that a recent one does not hold it back.
    core.finish();
    // The last outcomes applied are in the file the collector reads next.
    core.metrics.changed = true;
    (void)publish_metrics(core.metrics, app, std::chrono::steady_clock::now() + METRICS_PUBLISH_GAP);
    failures.note_all(app);
    log_line("stopped");
    signals->finished();
    return 0;
}

}  // namespace hostlark
