#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "alerts/alerter.h"
#include "app/keys.h"
#include "app/metrics_export.h"
#include "model/app.h"
#include "model/ui_channel.h"
#include "monitor/schedule.h"
#include "monitor/worker.h"
#include "platform/result.h"
#include "storage/data_paths.h"

namespace hostlark {

// What a run that monitors holds, with the screen or without one: the App with its hosts, the
// probe worker and its schedule, the alerting and the metrics. The front end (the screen's
// main loop or the headless loop) drives it and ends it.
class MonitorCore {
  public:
    // Once the data directory is locked and the configuration read: the counters restored from
    // the log (a log that cannot be read ends the run, as its error), the alerting and the
    // probes started, a missing hours file rebuilt, the metrics opened.
    static platform::Result<std::unique_ptr<MonitorCore>> start(const DataPaths& paths,
                                                                Config config,
                                                                std::vector<Theme> themes);
    MonitorCore(const MonitorCore&) = delete;
    MonitorCore& operator=(const MonitorCore&) = delete;
    // Stops and waits for what still runs.
    ~MonitorCore();

    // The context the key handlers and apply_message take, with the front end's own parts.
    KeyContext key_context(std::function<std::optional<std::filesystem::path>()> portable_dir,
                           std::function<std::optional<std::filesystem::path>()> profile_dir,
                           std::function<void(UiSender, std::string)> start_update,
                           std::function<void()> suspend);

    // Gives the stop: no probe starts any more, a running one's outcome is dropped.
    void stop_probing();
    // The open hour written, and the probes waited for: one probe's time limit at most.
    void finish();

    DataPaths paths;
    StopFlag stop_flag;
    ProbeSchedule schedule;
    UiSender sender;
    UiReceiver receiver;
    App app;
    MetricsExport metrics;

  private:
    MonitorCore(const DataPaths& paths, UiSender sender, UiReceiver receiver);

    std::unique_ptr<alerts::Alerter> alerter_;
    std::optional<ProbeWorker> worker_;
    bool finished_ = false;
};

}  // namespace hostlark
