/*
 * Boils one host's probes down to what a report prints: loss, median, p95, jitter and echo counts
 * come from link_figures, the state and the last latency from the probes themselves.
 */
#include "report/host_report.h"

#include <algorithm>

#include "model/link_quality.h"
#include "model/view.h"

namespace hostlark::report {

ProbeSample measured_sample(const PingOutcome& outcome) {
    ProbeSample sample = probe_sample(outcome);
    if (sample.up) sample.latency_ms = outcome.latency_ms;
    return sample;
}

HostReport host_report(const HostConfig& host, std::span<const ProbeSample> probes) {
    const LinkFigures figures = link_figures(probes);
    HostReport report;
    report.host = host.name;
    report.display_name = std::string(host_label(host));
    report.group = std::string(effective_group(host));
    // One reply is enough: up, down, down gives "up" with no last_ms. Without probes the host
    // counts as down.
    report.up = std::ranges::any_of(probes, &ProbeSample::up);
    report.probes = static_cast<std::uint32_t>(probes.size());
    report.sent = figures.sent;
    report.received = figures.received;
    if (!probes.empty() && probes.back().up) report.last_ms = probes.back().latency_ms;
    report.loss_pct = figures.loss_percent;
    report.median_ms = figures.median_ms;
    report.p95_ms = figures.p95_ms;
    report.jitter_ms = figures.jitter_ms;
    return report;
}

}  // namespace hostlark::report
