#include "ui/table_columns.h"

#include <algorithm>
#include <array>

#include "widgets/table.h"

namespace hostlark::ui {
namespace {

constexpr std::uint32_t GAP = widgets::Table::COLUMN_SPACING;

struct Wanted {
    Column column;
    std::uint16_t width;
};

// Every column but History, at its full width.
constexpr std::array<Wanted, 7> FIXED{{{Column::Host, 18},
                                       {Column::Ip, 18},
                                       {Column::Status, 8},
                                       {Column::Latency, 10},
                                       {Column::Interval, 6},
                                       {Column::Uptime, 9},
                                       {Column::Group, 10}}};

// The order columns leave in once the graph is gone: the loss stays longer than the group, as
// the one figure of the link besides its latency.
constexpr std::array<Column, 4> LAST_TO_LEAVE{Column::Group, Column::Loss, Column::Uptime,
                                              Column::Latency};

// "100%" and a blank on either side within the column's spacing.
constexpr std::uint16_t LOSS_WIDTH = 5;

}  // namespace

std::vector<TableColumn> table_columns(std::uint16_t width, std::uint16_t graph_width,
                                       ColumnChoice choice) {
    std::vector<TableColumn> columns;
    for (const Wanted& w : FIXED) {
        if (w.column == Column::Status) {
            columns.push_back(TableColumn{w.column, choice.status_width});
        } else if (w.column == Column::Latency) {
            columns.push_back(TableColumn{w.column, choice.latency_width});
            if (choice.loss) columns.push_back(TableColumn{Column::Loss, LOSS_WIDTH});
        } else {
            columns.push_back(TableColumn{w.column, w.width});
        }
    }
    if (graph_width > 0) columns.push_back(TableColumn{Column::History, graph_width});

    // Width of everything but the graph, gaps included; the graph adds itself and its gap.
    auto fixed_width = [&] {
        std::uint32_t sum = 0, n = 0;
        for (const TableColumn& c : columns)
            if (c.column != Column::History) sum += c.width, ++n;
        return n > 0 ? sum + (n - 1) * GAP : 0u;
    };
    auto has_graph = [&] { return !columns.empty() && columns.back().column == Column::History; };
    auto drop = [&](Column column) {
        std::erase_if(columns, [&](const TableColumn& c) { return c.column == column; });
    };
    // Whether the graph fits beside the other columns at `graph` cells; if so it takes what
    // room there is up to its full width.
    auto fit_graph = [&](std::uint16_t graph) {
        const std::uint32_t others = fixed_width() + GAP;
        if (others + graph > width) return false;
        columns.back().width =
            static_cast<std::uint16_t>(std::min<std::uint32_t>(graph_width, width - others));
        return true;
    };
    auto fits = [&] { return fixed_width() <= width; };

    if (has_graph()) {
        if (fit_graph(graph_width)) return columns;
        drop(Column::Ip);
        const auto least = std::min(graph_width, MIN_GRAPH_WIDTH);
        if (fit_graph(least)) return columns;
        drop(Column::Interval);
        if (fit_graph(least)) return columns;
        drop(Column::History);
    } else {
        if (fits()) return columns;
        drop(Column::Ip);
        if (fits()) return columns;
        drop(Column::Interval);
    }
    for (Column column : LAST_TO_LEAVE) {
        if (fits()) return columns;
        drop(column);
    }
    if (!fits()) {
        // Host and Status are left: Status keeps its width, Host the rest.
        const std::uint32_t status = columns.back().width + GAP;
        columns.front().width = static_cast<std::uint16_t>(width > status ? width - status : 0);
    }
    return columns;
}

const char* column_heading(Column column, std::uint16_t width) {
    switch (column) {
        case Column::Host:
            return "Host";
        case Column::Ip:
            return "IP";
        case Column::Status:
            return "Status";
        case Column::Latency:
            return "Latency";
        case Column::Loss:
            return "Loss";
        case Column::Interval:
            return "Int";
        case Column::Uptime:
            return "Uptime";
        case Column::Group:
            return "Group";
        case Column::History:
            // The graph shrinks below its heading's width before it leaves.
            return width >= 7 ? "History" : "Hist";
    }
    return "";
}

}  // namespace hostlark::ui
