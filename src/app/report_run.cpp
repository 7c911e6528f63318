/*
 * Probes hosts for a fixed number of rounds, prints the result and returns an exit status. Both a
 * report and a check get their samples from probe_hosts and turn them into a HostReport, which
 * holds the figures that are printed and judged. A report covers the chosen hosts in one of
 * several formats. A check covers one host, and whatever keeps it from being made ends in
 * check_unknown, so its caller still gets a line and a status.
 */
#include "app/report_run.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/look.h"
#include "monitor/probe.h"
#include "monitor/probe_rounds.h"
#include "monitor/worker.h"
#include "platform/console.h"
#include "report/csv_report.h"
#include "report/host_report.h"
#include "report/iso_time.h"
#include "report/json_report.h"
#include "report/plugin_check.h"
#include "report/table_report.h"
#include "storage/config.h"

namespace hostlark {
namespace {

// Every host's probes, oldest first, as the figures read them; nothing when the probes could
// not be started.
std::optional<std::vector<std::vector<ProbeSample>>> probe_hosts(
    const std::vector<HostConfig>& hosts, const Config& config, std::uint32_t count) {
    const std::uint64_t timeout_ms = config.timeout_ms;
    const std::uint32_t echoes = config.echoes;
    const ProbeFunction probe = [timeout_ms, echoes](const HostConfig& host) {
        return run_probe(host.name, timeout_ms, echoes);
    };
    // Blocks until the rounds are over. `parallel` limits the probes at once and PROBE_START_GAP
    // spaces their starts, the same settings the monitoring run uses.
    auto results = probe_rounds(
        hosts, probe,
        ProbeRoundsSettings{count, static_cast<std::size_t>(config.parallel), PROBE_START_GAP});
    if (!results) return std::nullopt;
    // Has one entry for each host, in the order of `hosts`; the callers pair the two by index.
    std::vector<std::vector<ProbeSample>> samples(hosts.size());
    for (std::size_t i = 0; i < hosts.size(); ++i)
        for (const ProbeResult& result : (*results)[i])
            samples[i].push_back(report::measured_sample(ping_outcome(hosts[i].name, {}, result)));
    return samples;
}

std::string now_iso8601() {
    // Fractions of a second are dropped, as the timestamp is made from whole seconds.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return report::iso8601(report::clock_at(now));
}

// Returns the status so that callers can write the line and leave in one statement.
int check_unknown(std::string_view reason) {
    (void)platform::write_output(report::unknown_line(reason));
    return static_cast<int>(report::CheckStatus::Unknown);
}

// A host of the list by its name, else by its display name; else the name as given, probed
// with the list's settings.
HostConfig checked_host(const std::vector<HostConfig>& hosts, const std::string& wanted) {
    // The names of the whole list are tried before any display name: for "db", a host named db
    // wins over an earlier one displayed as db.
    auto found = std::ranges::find(hosts, wanted, &HostConfig::name);
    if (found == hosts.end())
        found = std::ranges::find_if(
            hosts, [&](const HostConfig& host) { return host.alias && *host.alias == wanted; });
    // Returned by value, since a host that is not in the list has no element to refer to.
    return found != hosts.end() ? *found : HostConfig{wanted, 0, "", std::nullopt};
}

}  // namespace

int run_report(const RunOptions& options, const ReportMode& mode) {
    auto look = look_hosts(options, mode.group);
    if (!look) return look_error(look.error().text);
    const Config& config = look->config;
    const std::vector<HostConfig>& hosts = look->hosts;

    auto samples = probe_hosts(hosts, config, mode.count);
    if (!samples) return look_error("the probes could not be started");
    std::vector<report::HostReport> reports;
    reports.reserve(hosts.size());
    // Keeps the order of `hosts`, which is the order of the output as well.
    for (std::size_t i = 0; i < hosts.size(); ++i)
        reports.push_back(report::host_report(hosts[i], (*samples)[i]));

    std::string text;
    switch (mode.format) {
        case ReportFormat::Text:
            text = report::table_report(reports);
            break;
        case ReportFormat::Json:
            text = report::json_report(reports, now_iso8601(), mode.count);
            break;
        case ReportFormat::Csv:
            text = report::csv_report(reports);
            break;
    }
    // One host that is not up makes the status 1, whatever the format. With no hosts at all,
    // all_of is true and the status is 0.
    const bool all_up = std::ranges::all_of(reports, &report::HostReport::up);
    return write_look(text, all_up ? 0 : 1);
}

int run_check(const RunOptions& options, const CheckMode& mode) {
    auto loaded = look_config(options);
    if (!loaded) return check_unknown(loaded.error().text);
    const Config& config = loaded->config;
    const HostConfig host = checked_host(config.hosts, mode.host);
    // The name may come straight from the command line and not from the list, so it is tested
    // before a probe is run with it.
    if (!ping_may_take(host.name))
        return check_unknown("'" + host.name + "' is never given to ping");

    // A list of one host gives one list of samples, which is why front() below is valid.
    auto samples = probe_hosts({host}, config, mode.count);
    if (!samples) return check_unknown("the probes could not be started");
    const report::HostReport result = report::host_report(host, samples->front());
    (void)platform::write_output(report::check_line(result, mode.warning, mode.critical));
    return static_cast<int>(report::check_status(result, mode.warning, mode.critical));
}

// Arguments that cannot be read end as Unknown too, so they are not taken for a verdict on the
// host.
int run_check_usage_error(const UsageError& error) {
    constexpr std::string_view PREFIX = "hostlark: ";
    std::string_view reason = error.text;
    // "hostlark: no host" becomes "no host (try 'hostlark --help')". Only a leading prefix is cut,
    // and `error` itself stays as it was because `reason` is a view.
    if (reason.starts_with(PREFIX)) reason.remove_prefix(PREFIX.size());
    return check_unknown(std::string(reason) + " (try 'hostlark --help')");
}

}  // namespace hostlark
