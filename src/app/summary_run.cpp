/*
 * Builds the summary of past uptime in one pass: pick the hosts, settle the period, read log and
 * roll-ups, then work out figures and outages host by host and print them in the chosen format.
 * The vectors of names, states and pasts share the index of `hosts`, so their order must stay the
 * same. An error before the output ends the run through look_error.
 */
#include "app/summary_run.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/look.h"
#include "app/past_reading.h"
#include "app/run_paths.h"
#include "model/outage_list.h"
#include "model/range_history.h"
#include "report/host_summary.h"
#include "report/summary_period.h"
#include "report/summary_report.h"

namespace hostlark {
namespace {

// The host's part of a set read for several hosts, handed over without a copy.
void move_host(RollupSet& from, const std::string& host, RollupSet& to) {
    // A host without roll-ups yields an empty node and `to` stays as it was. The entry leaves
    // `from`, so a second call for the same host finds nothing.
    if (auto node = from.hosts.extract(host)) to.hosts.insert(std::move(node));
}

}  // namespace

int run_summary(const RunOptions& options, const SummaryMode& mode) {
    auto look = look_hosts(options, mode.group);
    if (!look) return look_error(look.error().text);
    const Config& config = look->config;
    const std::vector<HostConfig>& hosts = look->hosts;

    // The roll-ups keep this much: a longer period would promise figures that are gone.
    const std::chrono::seconds kept = std::chrono::days(config.history_days);
    // With history_days at 30, a --since of 40 days is refused and one of exactly 30 days passes.
    if (mode.since && *mode.since > kept)
        return look_error("--since " + report::since_text(*mode.since) +
                          " reaches back further than the " + std::to_string(config.history_days) +
                          " days of history kept (\"history_days\")");
    const auto now = WallClock::now();
    // Without --since the default period is cut to the days kept, so it cannot run into the
    // refusal above.
    const RangeWindow window{.now = std::chrono::floor<std::chrono::seconds>(now),
                             .span = mode.since.value_or(std::min(report::DEFAULT_SINCE, kept))};

    std::vector<std::string> names;
    std::vector<HostState> states;
    for (const HostConfig& host : hosts) {
        names.push_back(host.name);
        states.push_back(new_host_state(host));
    }
    // A day that begins before the period and its hours are what range_figures weighs against
    // each other at the period's start: periods from that day on are all it reads.
    PastReading reading = read_pasts(look_data_paths(options), names, now,
                                     period_start(window.from(), RollupPeriod::Day));
    // Must come before the loop below, which moves the rows out of reading.pasts.
    const std::vector<OutageEntry> entries =
        collect_outages(states, config.alerts.down_after, reading.pasts, window.now);
    // The keys are views, so the names behind entry.host must outlive this map.
    std::unordered_map<std::string_view, std::vector<Outage>> outages;
    for (const OutageEntry& entry : entries)
        outages[entry.host].push_back(entry.outage);

    std::vector<report::HostSummary> summaries;
    summaries.reserve(hosts.size());
    // Stands in for hours not yet written: a look gathers none of its own.
    const RollupSet none;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        HostHistory history;
        history.rows = std::move(reading.pasts[i].rows);
        history.log_start = reading.log_start;
        move_host(reading.hours, names[i], history.hours);
        move_host(reading.days, names[i], history.days);
        // The interval is handed over times 60: an interval_m of 5 becomes 300.
        const RangeFigures figures =
            range_figures(history, none, names[i], window, hosts[i].interval_m * 60);
        // find, unlike operator[], adds no entry for a host without outages; that host gets an
        // empty span.
        const auto found = outages.find(names[i]);
        const std::span<const Outage> own = found != outages.end()
                                                ? std::span<const Outage>(found->second)
                                                : std::span<const Outage>();
        summaries.push_back(report::host_summary(hosts[i], figures, own, window));
    }

    const report::SummaryPeriod period = report::summary_period(window);
    std::string text;
    switch (mode.format) {
        case ReportFormat::Text:
            text = report::summary_table(period, summaries);
            break;
        case ReportFormat::Json:
            text = report::summary_json(period, summaries);
            break;
        case ReportFormat::Csv:
            text = report::summary_csv(summaries);
            break;
    }
    // The status passed on is 0 whatever the figures say: a host that was down is no error here.
    return write_look(text, 0);
}

}  // namespace hostlark
