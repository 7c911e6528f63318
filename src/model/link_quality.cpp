/*
 * Boils probe results down to loss, latency and jitter figures. Single outcomes and bare history
 * samples are first brought into one form, ProbeSample; newest_probes lines up a run of them, and
 * link_figures sums such a run in one pass, handing the latencies it gathers to the small
 * statistics functions. No state is kept between calls, and a figure with too few values behind it
 * stays empty instead of reading as 0.
 */
#include "model/link_quality.h"

#include <algorithm>
#include <cmath>

#include "model/latency.h"

namespace hostlark {

std::optional<double> median(std::vector<double> values) {
    if (values.empty()) return std::nullopt;
    // nth_element leaves nothing larger in front of mid, so for an even count the lower middle
    // value is the maximum of that front part: {4, 1, 3, 2} gives upper 3, lower 2 and 2.5.
    const std::size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid),
                     values.end());
    const double upper = values[mid];
    if (values.size() % 2 == 1) return upper;
    const double lower =
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid));
    return lower + (upper - lower) / 2;
}

std::optional<double> nearest_rank_percentile(std::vector<double> values, unsigned percent) {
    if (values.empty()) return std::nullopt;
    // Adding 99 before dividing by 100 rounds the rank up: ten values at 95 percent give 1049 /
    // 100 = 10, twenty give 1999 / 100 = 19.
    const std::size_t n = values.size();
    // In whole numbers: 0.95 × 20 in floating point is not quite 19.
    std::size_t rank = (std::size_t{std::min(percent, 100u)} * n + 99) / 100;
    // At 0 percent the rank is 0, and rank - 1 would wrap.
    rank = std::max<std::size_t>(rank, 1);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(rank - 1),
                     values.end());
    return values[rank - 1];
}

std::optional<double> sample_standard_deviation(std::span<const double> values) {
    if (values.size() < 2) return std::nullopt;
    double sum = 0;
    for (double v : values)
        sum += v;
    const double mean = sum / static_cast<double>(values.size());
    double squares = 0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

std::optional<double> mean_successive_difference(std::span<const double> values) {
    if (values.size() < 2) return std::nullopt;
    double sum = 0;
    for (std::size_t i = 1; i < values.size(); ++i)
        sum += std::fabs(values[i] - values[i - 1]);
    return sum / static_cast<double>(values.size() - 1);
}

LinkFigures link_figures(std::span<const ProbeSample> probes) {
    LinkFigures figures;
    std::vector<double> latencies;
    double jitter_sum = 0;
    std::uint64_t pairs = 0;
    for (const ProbeSample& p : probes) {
        figures.sent += p.sent;
        // Capped per probe, so that the unsigned sent - received below cannot wrap.
        figures.received += std::min(p.received, p.sent);
        if (p.partly_lost()) figures.partly_lost = true;
        // A down probe has counted towards the loss by now but adds no latency or jitter.
        if (!p.up) continue;
        // Another program's row may say "inf" or "nan", which no order can sort.
        if (std::isfinite(p.latency_ms)) latencies.push_back(p.latency_ms);
        // Weighted by pairs: jitter 2 over three replies and 5 over two give (2 × 2 + 5 × 1) / 3 =
        // 3. The check on received also keeps received - 1 from wrapping at 0.
        if (p.jitter_ms && p.received >= 2) {
            jitter_sum += *p.jitter_ms * static_cast<double>(p.received - 1);
            pairs += p.received - 1;
        }
    }
    if (figures.sent > 0)
        figures.loss_percent = static_cast<double>(figures.sent - figures.received) /
                               static_cast<double>(figures.sent) * 100.0;
    figures.stddev_ms = sample_standard_deviation(latencies);
    figures.p95_ms = nearest_rank_percentile(latencies, 95);
    // Last of the three, because it moves the latencies away.
    figures.median_ms = median(std::move(latencies));
    if (pairs > 0) figures.jitter_ms = jitter_sum / static_cast<double>(pairs);
    return figures;
}

ProbeSample probe_sample(const PingOutcome& outcome) {
    ProbeSample sample;
    sample.up = outcome.up;
    // At least one echo, since the clamp below needs its upper limit to be no less than 1.
    sample.sent = std::max<std::uint32_t>(outcome.sent, 1);
    if (!outcome.up) return sample;
    sample.latency_ms = static_cast<double>(whole_milliseconds(outcome.latency_ms));
    sample.received = std::clamp<std::uint32_t>(outcome.received, 1, sample.sent);
    // A missing time would make two replies look like neighbours that were not.
    if (outcome.reply_times_ms.size() == sample.received)
        sample.jitter_ms = mean_successive_difference(outcome.reply_times_ms);
    return sample;
}

ProbeSample one_echo_sample(std::uint64_t history_sample) {
    ProbeSample sample;
    sample.up = history_sample > 0;
    sample.latency_ms = static_cast<double>(history_sample);
    sample.received = sample.up ? 1 : 0;
    return sample;
}

// With five history samples, three probes and a count of 4, back = 3 falls outside the probes and
// reads history[1]; back = 2 to 0 then read probes[0] to probes[2].
std::vector<ProbeSample> newest_probes(const HostState& state, std::size_t count) {
    const std::size_t n = std::min(count, state.history.size());
    std::vector<ProbeSample> out;
    out.reserve(n);
    // Both lists end with the newest outcome; `probes` may lack the oldest ones.
    for (std::size_t back = n; back-- > 0;) {
        if (back < state.probes.size())
            out.push_back(state.probes[state.probes.size() - 1 - back]);
        else
            out.push_back(one_echo_sample(state.history[state.history.size() - 1 - back]));
    }
    return out;
}

bool any_partly_lost(const HostState& state) {
    return std::ranges::any_of(state.probes, [](const ProbeSample& p) { return p.partly_lost(); });
}

std::size_t figure_window(std::uint64_t graph_width) {
    const std::uint64_t width = graph_width > 0 ? graph_width : DEFAULT_GRAPH_WIDTH;
    // Two columns of width to a probe; a width of 1 would halve to 0 and is raised to one probe.
    return static_cast<std::size_t>(std::max<std::uint64_t>(width / 2, 1));
}

}  // namespace hostlark
