#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/records.h"

namespace hostlark {

// Textbook figures of a list of values, none where the values are too few to give one.

// The middle one of the sorted values; of an even count, the mean of the middle two.
std::optional<double> median(std::vector<double> values);

// Nearest rank: the ceil(percent / 100 × n)-th smallest value, at least the smallest, so that
// the 95th percentile of ten values is the tenth smallest.
std::optional<double> nearest_rank_percentile(std::vector<double> values, unsigned percent);

// The sample standard deviation, sqrt(Σ (x − mean)² / (n − 1)); none below two values.
std::optional<double> sample_standard_deviation(std::span<const double> values);

// The mean absolute difference of neighbours in the order given, Σ |x[i] − x[i−1]| / (n − 1):
// of reply times in arrival order, the jitter of RFC 3550 without its smoothing. None below
// two values.
std::optional<double> mean_successive_difference(std::span<const double> values);

// A run of probes summed up.
struct LinkFigures {
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    // (sent − received) / sent × 100, down probes' echoes included; none without a probe.
    std::optional<double> loss_percent;
    // Of the up probes' latencies, each probe's median of its replies.
    std::optional<double> median_ms;
    std::optional<double> p95_ms;
    std::optional<double> stddev_ms;
    // Every pair of consecutive replies within a probe weighs the same: Σ over the probes of
    // jitter × (received − 1), over Σ (received − 1).
    std::optional<double> jitter_ms;
    // Some probe lost some of its echoes and got some back.
    bool partly_lost = false;
};
LinkFigures link_figures(std::span<const ProbeSample> probes);

// An outcome as the figures read it: an up one had a reply at least, a down one none, and its
// jitter is known when every reply gave a time. Its latency is in whole milliseconds, as the
// log keeps it, so that the figures a restart rebuilds are those shown live.
ProbeSample probe_sample(const PingOutcome& outcome);

// A history sample without more: a probe of one echo, up when it is not 0.
ProbeSample one_echo_sample(std::uint64_t history_sample);

// The newest `count` probes of a host (fewer when it has fewer), oldest first.
std::vector<ProbeSample> newest_probes(const HostState& state, std::size_t count);

// Whether any probe the host keeps lost some of its echoes and got some back.
bool any_partly_lost(const HostState& state);

// How many probes the host table's figures run over: the samples the history graph shows at
// its full width, or the default graph's when there is none.
std::size_t figure_window(std::uint64_t graph_width);

}  // namespace hostlark
