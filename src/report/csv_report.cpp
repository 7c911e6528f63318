/*
 * Writes host reports as CSV text: the header line, then one csv_record per host, with names
 * passed through printable and figures through field. Without hosts the header stands alone.
 */
#include "report/csv_report.h"

#include <optional>

#include "report/numbers.h"
#include "report/printable.h"
#include "text/csv.h"

namespace hostlark::report {
namespace {

// Keeps unknown apart from zero: no value gives an empty field, 0.0 gives "0" and 12.3404 gives
// "12.34".
std::string field(const std::optional<double>& value) {
    return value ? trimmed(*value, MACHINE_DECIMALS) : std::string();
}

}  // namespace

std::string csv_report(std::span<const HostReport> hosts) {
    std::string out = std::string(CSV_REPORT_HEADER) + "\n";
    for (const HostReport& host : hosts) {
        const std::string name = printable(host.host);
        const std::string display_name = printable(host.display_name);
        const std::string group = printable(host.group);
        const std::string last = field(host.last_ms), loss = field(host.loss_pct),
                          median = field(host.median_ms), p95 = field(host.p95_ms),
                          jitter = field(host.jitter_ms);
        const std::string probes = std::to_string(host.probes), sent = std::to_string(host.sent),
                          received = std::to_string(host.received);
        // The order must follow CSV_REPORT_HEADER, or figures land under another column's name.
        out += csv_record({name, display_name, group, host.up ? "up" : "down", last, loss, median,
                           p95, jitter, probes, sent, received});
    }
    return out;
}

}  // namespace hostlark::report
