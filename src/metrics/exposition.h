#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "metrics/host_counters.h"
#include "model/app.h"

namespace hostlark::metrics {

// The text exposition format 0.0.4 as the endpoint names it.
inline constexpr std::string_view EXPOSITION_CONTENT_TYPE =
    "text/plain; version=0.0.4; charset=utf-8";

// A label value between its quotes: backslash, double quote and line feed escaped, as the
// format requires and nothing more. The format is UTF-8, so an invalid sequence becomes U+FFFD
// instead of making the whole scrape unreadable.
std::string escape_label_value(std::string_view value);
// A HELP text: backslash and line feed escaped.
std::string escape_help(std::string_view text);
// A sample value: NaN, +Inf, -Inf, or the shortest decimal that reads back as the same number.
std::string sample_value_text(double value);

// Every metric of the hosts in `host_states`, in list order, labelled with the configured name,
// the effective group and the display name, with the counters `state` holds for them (none yet
// count as zero). Hosts that left the list are not in it, whatever `state` still holds. The
// jitter is the table's: over the newest probes the history graph of `graph_width` shows.
std::string render_exposition(const MetricsState& state, const std::vector<HostState>& host_states,
                              std::uint64_t graph_width);
inline std::string render_exposition(const MetricsState& state, const App& app) {
    return render_exposition(state, app.host_states, app.config.graph_width);
}

}  // namespace hostlark::metrics
