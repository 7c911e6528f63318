/*
 * Sets up what a monitoring run needs and takes it down again. The counters, the alerter and the
 * probe worker are made in turn, and the App is filled last from the same configuration. Worker
 * and alerter report through copies of one channel sender, so the front end, which drains the
 * receiver, is where their results meet the App. Ending means giving the stop first and joining
 * the worker after it.
 */
#include "app/monitor_core.h"

#include <deque>
#include <type_traits>
#include <utility>
#include <variant>

#include "alerts/alert_log.h"
#include "alerts/channels.h"
#include "app/rollup_keeping.h"
#include "monitor/probe.h"
#include "monitor/uptime_log.h"
#include "platform/local_time.h"

namespace hostlark {

MonitorCore::MonitorCore(const DataPaths& data_paths, UiSender ui_sender, UiReceiver ui_receiver)
    : paths(data_paths),
      stop_flag(platform::make_stop()),
      sender(std::move(ui_sender)),
      receiver(std::move(ui_receiver)) {}

platform::Result<std::unique_ptr<MonitorCore>> MonitorCore::start(const DataPaths& paths,
                                                                  Config config,
                                                                  std::vector<Theme> themes) {
    std::vector<HostState> host_states;
    host_states.reserve(config.hosts.size());
    for (const auto& host : config.hosts)
        host_states.push_back(new_host_state(host));
    // Done before the channel, the alerter or a thread exists, so a failure here has nothing to
    // stop.
    if (auto restored = restore_counters(paths.uptime_log_path, host_states); !restored)
        return platform::fail(restored.error());

    auto [sender, receiver] = platform::Channel<UiMessage>::make();
    // The constructor is private, which puts it out of reach of std::make_unique. `sender` is
    // copied and not moved, as the alerter and the worker take it below.
    std::unique_ptr<MonitorCore> core(new MonitorCore(paths, sender, std::move(receiver)));
    core->schedule = make_schedule(config.hosts, MonotonicClock::now());
    // Set before the worker is given the schedule.
    core->schedule->alerts = config.alerts;

    // push_front turns the order round: records read as A, B, C are kept as C, B, A. A log that
    // cannot be read leaves the list empty and the start goes on.
    std::deque<AlertRecord> earlier_events;
    if (auto earlier = alerts::read_recent_alerts(paths.alerts_log_path, MAX_ALERT_EVENTS)) {
        for (auto& record : *earlier)
            earlier_events.push_front(std::move(record));
    }
    // Its records reach the App through the channel, as probe outcomes do.
    core->alerter_ = std::make_unique<alerts::Alerter>(
        config.alerts, alerts::real_alerter_parts(paths.alerts_log_path),
        [sender](alerts::Report report) {
            std::visit(
                [&](auto&& value) {
                    using T = std::decay_t<decltype(value)>;
                    // An alert record needs its msg::Alert wrapper; the other kinds of report are
                    // sent as they are, so a new kind must be one the channel takes.
                    if constexpr (std::is_same_v<T, AlertRecord>)
                        (void)sender.send(msg::Alert{std::move(value)});
                    else
                        (void)sender.send(std::move(value));
                },
                std::move(report));
        });

    // Copied out because the probe function outlives `config`, which is moved into the App below.
    const std::uint64_t timeout_ms = config.timeout_ms;
    const std::uint32_t echoes = config.echoes;
    auto probe = [timeout_ms, echoes](const HostConfig& host) {
        return run_probe(host.name, timeout_ms, echoes);
    };
    const auto slots = static_cast<std::size_t>(config.parallel);
    core->worker_ = start_probe_worker(sender, core->stop_flag, core->schedule, probe,
                                       ProbePoolSettings{slots, PROBE_START_GAP});
    // Returning destroys `core`; its destructor gives the stop and, with no worker set, joins
    // nothing.
    if (!core->worker_) return platform::fail("failed to spawn thread");

    // `config` is moved only now, after its last reader above. Probes may already be running, but
    // their outcomes wait in the channel until the front end takes them.
    core->app = make_app(std::move(config), std::move(host_states), std::move(themes));
    core->app.alert_events = std::move(earlier_events);
    rebuild_rollups_if_missing(core->app, paths);
    core->metrics = open_metrics_export(core->app);
    return core;
}

// Also covers a run that never reached finish(). After finish() the worker is gone, so the stop is
// given again but nothing is joined twice.
MonitorCore::~MonitorCore() {
    stop_probing();
    if (worker_) join_probe_worker(*worker_);
}

KeyContext MonitorCore::key_context(
    std::function<std::optional<std::filesystem::path>()> portable_dir,
    std::function<std::optional<std::filesystem::path>()> profile_dir,
    std::function<void(UiSender, std::string)> start_update, std::function<void()> suspend) {
    // The two alerting callbacks keep this raw pointer, so the context must not be used after the
    // MonitorCore is gone.
    alerts::Alerter* alerter = alerter_.get();
    return KeyContext{*schedule,
                      paths,
                      sender,
                      std::move(portable_dir),
                      std::move(profile_dir),
                      std::move(start_update),
                      std::move(suspend),
                      [alerter](alerts::HostChange change) { alerter->post(std::move(change)); },
                      [alerter] { alerter->send_test(platform::local_timestamp_now()); }};
}

void MonitorCore::stop_probing() {
    if (schedule) stop_probe_worker(stop_flag, *schedule);
}

// A second call returns at once, so the hours are written a single time.
void MonitorCore::finish() {
    if (std::exchange(finished_, true)) return;
    // Comes before the join, so a probe that runs up to its time limit does not hold up the write.
    write_open_hours(app, paths);
    stop_probing();
    if (worker_) join_probe_worker(*worker_);
    worker_.reset();
}

}  // namespace hostlark
