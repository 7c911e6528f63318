/*
 * Shows the current state of the hosts as a table for a person. Each report becomes a row of
 * finished texts in cells(), with names cleaned and units attached, and aligned_columns then
 * measures and pads them.
 */
#include "report/table_report.h"

#include <array>
#include <optional>
#include <vector>

#include "report/numbers.h"
#include "report/printable.h"
#include "report/text_columns.h"

namespace hostlark::report {
namespace {

constexpr std::size_t COLUMNS = 9;
constexpr std::array<std::string_view, COLUMNS> HEADERS = {
    "HOST", "NAME", "GROUP", "STATE", "LAST", "LOSS", "MEDIAN", "P95", "JITTER"};
// The names and the state read from the left, the figures line up on their units.
constexpr std::size_t FIRST_FIGURE = 4;
constexpr std::string_view UNKNOWN = "-";

// The number of decimals is fixed, so that right-aligned figures also line up on the decimal
// point: 9.5 ms under 120.0 ms.
std::string milliseconds(const std::optional<double>& value) {
    return value ? fixed(*value, 1) + " ms" : std::string(UNKNOWN);
}

std::string percent(const std::optional<double>& value) {
    return value ? trimmed(*value, 1) + "%" : std::string(UNKNOWN);
}

// The cells follow the order of HEADERS, which nothing checks but their number.
std::array<std::string, COLUMNS> cells(const HostReport& host) {
    return {
        printable(host.host),         printable(host.display_name), printable(host.group),
        host.up ? "up" : "down",      milliseconds(host.last_ms),   percent(host.loss_pct),
        milliseconds(host.median_ms), milliseconds(host.p95_ms),    milliseconds(host.jitter_ms)};
}

}  // namespace

std::string table_report(std::span<const HostReport> hosts) {
    std::vector<std::array<std::string, COLUMNS>> rows;
    rows.reserve(hosts.size());
    for (const HostReport& host : hosts)
        rows.push_back(cells(host));
    // Without hosts the result is the header line alone.
    return aligned_columns(HEADERS, rows, FIRST_FIGURE);
}

}  // namespace hostlark::report
