#pragma once

#include <cstdint>
#include <vector>

namespace hostlark::ui {

// The host table's columns, in the order they stand.
enum class Column { Host, Ip, Status, Latency, Loss, Interval, Uptime, Group, History };

struct TableColumn {
    Column column;
    std::uint16_t width;
    friend bool operator==(const TableColumn&, const TableColumn&) = default;
};

// The narrowest the History graph shrinks to before it leaves.
inline constexpr std::uint16_t MIN_GRAPH_WIDTH = 5;

// The width of the Latency column when it shows two figures ("1234 · 2345 ms").
inline constexpr std::uint16_t FIGURES_LATENCY_WIDTH = 14;
// "● DOWN? 1/3", "● DEGRADED".
inline constexpr std::uint16_t ALERT_STATUS_WIDTH = 11;

// What the table shows beyond its usual columns.
struct ColumnChoice {
    bool loss = false;  // the Loss column, after Latency
    std::uint16_t latency_width = 10;
    // Room for "DEGRADED" or an unconfirmed streak ("DOWN? 1/3") where the settings can show one.
    std::uint16_t status_width = 8;
};

// Which columns a table `width` cells wide shows, and how wide each is, with a History graph
// of `graph_width` (0: none). Columns leave whole rather than be cut, least needed first: IP,
// then the graph shrinks to MIN_GRAPH_WIDTH, then Int, the graph, Group, Loss, Uptime and
// Latency. Host and Status always stay; Host is cut only when nothing else is left to give way.
std::vector<TableColumn> table_columns(std::uint16_t width, std::uint16_t graph_width,
                                       ColumnChoice choice = {});

// The heading over a column of `width` cells; never wider than the column.
const char* column_heading(Column column, std::uint16_t width);

}  // namespace hostlark::ui
