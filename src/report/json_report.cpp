/*
 * Builds the report as one ordered JSON document, an object per host in an array, and dumps it
 * indented by two spaces. The time and the probe count are the caller's, not derived from the
 * hosts.
 */
#include "report/json_report.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "report/numbers.h"

namespace hostlark::report {
namespace {

// The report's keys in the order the README lists them.
using Json = nlohmann::ordered_json;

// An unknown figure becomes null, so its key stays in the object.
Json number(const std::optional<double>& value) {
    return value ? Json(rounded(*value, MACHINE_DECIMALS)) : Json(nullptr);
}

Json host_object(const HostReport& host) {
    // The braces make an object because each element is a pair that starts with a string; one
    // element of another shape would turn the whole into an array.
    return Json{{"host", host.host},
                {"display_name", host.display_name},
                {"group", host.group},
                {"state", host.up ? "up" : "down"},
                {"last_ms", number(host.last_ms)},
                {"loss_pct", number(host.loss_pct)},
                {"median_ms", number(host.median_ms)},
                {"p95_ms", number(host.p95_ms)},
                {"jitter_ms", number(host.jitter_ms)},
                {"probes", host.probes},
                {"sent", host.sent},
                {"received", host.received}};
}

}  // namespace

std::string json_report(std::span<const HostReport> hosts, std::string_view generated,
                        std::uint32_t count) {
    // Starting from an array makes an empty list print as [], where a default Json would print
    // null.
    Json list = Json::array();
    for (const HostReport& host : hosts)
        list.push_back(host_object(host));
    const Json report{{"version", JSON_REPORT_VERSION},
                      {"generated", generated},
                      {"count", count},
                      {"hosts", std::move(list)}};
    // Replacing what is not UTF-8 instead of throwing: a host name is outside text.
    return report.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace hostlark::report
