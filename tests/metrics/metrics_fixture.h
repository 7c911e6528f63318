/*
 * Builders of a host and a probe outcome for the metrics tests, which keep the fields that depend
 * on one another in agreement.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/records.h"

namespace hostlark::metrics::testing {

inline HostState host_state(std::string name, std::string group = "",
                            std::optional<std::string> alias = std::nullopt,
                            Confirmed confirmed = Confirmed::Pending) {
    // Pending gives a host neither probed nor up; Degraded counts as up, since such a host still
    // answers.
    HostState state = new_host_state(HostConfig{std::move(name), 1, std::move(group), alias});
    state.alert.confirmed = confirmed;
    state.probed = confirmed != Confirmed::Pending;
    state.up = confirmed == Confirmed::Up || confirmed == Confirmed::Degraded;
    return state;
}

inline PingOutcome outcome(std::string name, bool up, std::vector<double> reply_times_ms = {},
                           std::uint32_t sent = 1) {
    PingOutcome result;
    result.name = std::move(name);
    result.timestamp = "2024-01-01 00:00:00";
    result.up = up;
    result.sent = sent;
    // Counted before the move below empties the argument: two times with sent 4 make two received.
    result.received = static_cast<std::uint32_t>(reply_times_ms.size());
    result.reply_times_ms = std::move(reply_times_ms);
    return result;
}

}  // namespace hostlark::metrics::testing
