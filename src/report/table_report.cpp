#include "report/table_report.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "report/numbers.h"
#include "report/printable.h"

namespace hostlark::report {
namespace {

constexpr std::size_t COLUMNS = 9;
constexpr std::array<std::string_view, COLUMNS> HEADERS = {
    "HOST", "NAME", "GROUP", "STATE", "LAST", "LOSS", "MEDIAN", "P95", "JITTER"};
// The names and the state read from the left, the figures line up on their units.
constexpr std::size_t FIRST_FIGURE = 4;
constexpr std::string_view UNKNOWN = "-";
constexpr std::string_view GAP = "  ";

std::string milliseconds(const std::optional<double>& value) {
    return value ? fixed(*value, 1) + " ms" : std::string(UNKNOWN);
}

std::string percent(const std::optional<double>& value) {
    return value ? trimmed(*value, 1) + "%" : std::string(UNKNOWN);
}

std::array<std::string, COLUMNS> cells(const HostReport& host) {
    return {
        printable(host.host),         printable(host.display_name), printable(host.group),
        host.up ? "up" : "down",      milliseconds(host.last_ms),   percent(host.loss_pct),
        milliseconds(host.median_ms), milliseconds(host.p95_ms),    milliseconds(host.jitter_ms)};
}

}  // namespace

std::string table_report(std::span<const HostReport> hosts) {
    std::vector<std::array<std::string, COLUMNS>> rows;
    rows.reserve(hosts.size() + 1);
    rows.emplace_back();
    std::ranges::copy(HEADERS, rows.back().begin());
    for (const HostReport& host : hosts)
        rows.push_back(cells(host));

    std::array<std::size_t, COLUMNS> widths{};
    for (const auto& row : rows)
        for (std::size_t c = 0; c < COLUMNS; ++c)
            widths[c] = std::max(widths[c], display_width(row[c]));

    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < COLUMNS; ++c) {
            const std::string pad(widths[c] - display_width(row[c]), ' ');
            if (c > 0) line += GAP;
            line += c >= FIRST_FIGURE ? pad + row[c] : row[c] + pad;
        }
        out += line + "\n";
    }
    return out;
}

}  // namespace hostlark::report
