#include "ui/table_columns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hostlark::ui {
namespace {

std::string describe(const std::vector<TableColumn>& columns) {
    std::string out;
    for (const TableColumn& c : columns)
        out += std::string(column_heading(c.column, 99)) + ":" + std::to_string(c.width) + " ";
    return out;
}

// Which columns a table of a given width shows: they leave whole, least needed first (IP,
// then the graph shrinks to five columns, then Int, the graph, Group, Uptime, Latency), and
// only Host is ever cut.
TEST(TableColumns, LeaveInPriorityOrderAsTheTableNarrows) {
    using enum Column;
    struct Case {
        std::uint16_t width, graph_width;
        std::vector<TableColumn> expected;
    };
    const std::vector<Case> cases{
        // 116: a 120-column screen; 106 is the full table.
        {116,
         20,
         {{Host, 18},
          {Ip, 18},
          {Status, 8},
          {Latency, 10},
          {Interval, 6},
          {Uptime, 9},
          {Group, 10},
          {History, 20}}},
        {106,
         20,
         {{Host, 18},
          {Ip, 18},
          {Status, 8},
          {Latency, 10},
          {Interval, 6},
          {Uptime, 9},
          {Group, 10},
          {History, 20}}},
        // IP leaves before the graph gives up a single column.
        {105,
         20,
         {{Host, 18},
          {Status, 8},
          {Latency, 10},
          {Interval, 6},
          {Uptime, 9},
          {Group, 10},
          {History, 20}}},
        {86,
         20,
         {{Host, 18},
          {Status, 8},
          {Latency, 10},
          {Interval, 6},
          {Uptime, 9},
          {Group, 10},
          {History, 19}}},
        // 76: an 80-column screen.
        {76,
         20,
         {{Host, 18},
          {Status, 8},
          {Latency, 10},
          {Interval, 6},
          {Uptime, 9},
          {Group, 10},
          {History, 9}}},
        {72,
         20,
         {{Host, 18},
          {Status, 8},
          {Latency, 10},
          {Interval, 6},
          {Uptime, 9},
          {Group, 10},
          {History, 5}}},
        // Without Int the graph has room again and takes it.
        {71, 20, {{Host, 18}, {Status, 8}, {Latency, 10}, {Uptime, 9}, {Group, 10}, {History, 11}}},
        {65, 20, {{Host, 18}, {Status, 8}, {Latency, 10}, {Uptime, 9}, {Group, 10}, {History, 5}}},
        {64, 20, {{Host, 18}, {Status, 8}, {Latency, 10}, {Uptime, 9}, {Group, 10}}},
        {59, 20, {{Host, 18}, {Status, 8}, {Latency, 10}, {Uptime, 9}, {Group, 10}}},
        {58, 20, {{Host, 18}, {Status, 8}, {Latency, 10}, {Uptime, 9}}},
        {48, 20, {{Host, 18}, {Status, 8}, {Latency, 10}, {Uptime, 9}}},
        {47, 20, {{Host, 18}, {Status, 8}, {Latency, 10}}},
        {38, 20, {{Host, 18}, {Status, 8}, {Latency, 10}}},
        {37, 20, {{Host, 18}, {Status, 8}}},
        {27, 20, {{Host, 18}, {Status, 8}}},
        // Nothing else is left: Host is cut, Status keeps its width.
        {26, 20, {{Host, 17}, {Status, 8}}},
        {10, 20, {{Host, 1}, {Status, 8}}},
        {0, 20, {{Host, 0}, {Status, 8}}},
        // A wide graph is the first to shrink once IP is gone, not the other columns.
        {116,
         200,
         {{Host, 18},
          {Status, 8},
          {Latency, 10},
          {Interval, 6},
          {Uptime, 9},
          {Group, 10},
          {History, 49}}},
        // A graph set narrower than five columns keeps its width until it leaves.
        {70,
         3,
         {{Host, 18},
          {Status, 8},
          {Latency, 10},
          {Interval, 6},
          {Uptime, 9},
          {Group, 10},
          {History, 3}}},
        {69, 3, {{Host, 18}, {Status, 8}, {Latency, 10}, {Uptime, 9}, {Group, 10}, {History, 3}}},
        {62, 3, {{Host, 18}, {Status, 8}, {Latency, 10}, {Uptime, 9}, {Group, 10}}},
        // No graph at all: the same order without it.
        {85,
         0,
         {{Host, 18},
          {Ip, 18},
          {Status, 8},
          {Latency, 10},
          {Interval, 6},
          {Uptime, 9},
          {Group, 10}}},
        {84, 0, {{Host, 18}, {Status, 8}, {Latency, 10}, {Interval, 6}, {Uptime, 9}, {Group, 10}}},
        {65, 0, {{Host, 18}, {Status, 8}, {Latency, 10}, {Uptime, 9}, {Group, 10}}},
    };
    for (const auto& c : cases) {
        const auto columns = table_columns(c.width, c.graph_width);
        EXPECT_EQ(columns, c.expected)
            << c.width << " wide, graph " << c.graph_width << ": " << describe(columns);
    }
}

// With the Loss column (five cells, after Latency) and a wider Latency for two figures: Loss
// outlasts Group and leaves before Uptime.
TEST(TableColumns, LossStandsAfterLatencyAndLeavesAfterGroup) {
    using enum Column;
    struct Case {
        std::uint16_t width;
        ColumnChoice choice;
        std::vector<TableColumn> expected;
    };
    const ColumnChoice loss{true, 10};
    const ColumnChoice wide{true, FIGURES_LATENCY_WIDTH};
    const std::vector<Case> cases{
        {116,
         loss,
         {{Host, 18},
          {Ip, 18},
          {Status, 8},
          {Latency, 10},
          {Loss, 5},
          {Interval, 6},
          {Uptime, 9},
          {Group, 10},
          {History, 20}}},
        {116,
         wide,
         {{Host, 18},
          {Ip, 18},
          {Status, 8},
          {Latency, 14},
          {Loss, 5},
          {Interval, 6},
          {Uptime, 9},
          {Group, 10},
          {History, 20}}},
        {115,
         wide,
         {{Host, 18},
          {Status, 8},
          {Latency, 14},
          {Loss, 5},
          {Interval, 6},
          {Uptime, 9},
          {Group, 10},
          {History, 20}}},
        {96,
         loss,
         {{Host, 18},
          {Status, 8},
          {Latency, 10},
          {Loss, 5},
          {Interval, 6},
          {Uptime, 9},
          {Group, 10},
          {History, 20}}},
        {76,
         loss,
         {{Host, 18},
          {Status, 8},
          {Latency, 10},
          {Loss, 5},
          {Uptime, 9},
          {Group, 10},
          {History, 10}}},
        {65, loss, {{Host, 18}, {Status, 8}, {Latency, 10}, {Loss, 5}, {Uptime, 9}, {Group, 10}}},
        {64, loss, {{Host, 18}, {Status, 8}, {Latency, 10}, {Loss, 5}, {Uptime, 9}}},
        {54, loss, {{Host, 18}, {Status, 8}, {Latency, 10}, {Loss, 5}, {Uptime, 9}}},
        {53, loss, {{Host, 18}, {Status, 8}, {Latency, 10}, {Uptime, 9}}},
        {47, wide, {{Host, 18}, {Status, 8}, {Latency, 14}}},
    };
    for (const auto& c : cases) {
        const auto columns = table_columns(c.width, 20, c.choice);
        EXPECT_EQ(columns, c.expected) << c.width << " wide: " << describe(columns);
    }
    EXPECT_STREQ(column_heading(Loss, 5), "Loss");
}

// At every width the columns keep their order and, gaps included, fit; only when Host and
// Status are all that is left does anything reach past the edge (Status, under 9 columns).
TEST(TableColumns, FitEveryWidthInOrder) {
    for (std::uint16_t graph : {0, 3, 5, 20, 60}) {
        for (std::uint32_t width = 0; width <= 200; ++width) {
            const auto columns = table_columns(static_cast<std::uint16_t>(width), graph);
            SCOPED_TRACE(std::to_string(width) + " wide, graph " + std::to_string(graph) + ": " +
                         describe(columns));
            ASSERT_GE(columns.size(), 2u);
            EXPECT_EQ(columns[0].column, Column::Host);
            std::uint32_t used = 0;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                used += columns[i].width + (i > 0 ? 1u : 0u);
                if (i > 0) {
                    EXPECT_LT(columns[i - 1].column, columns[i].column);
                }
                if (columns[i].column == Column::Status) {
                    EXPECT_EQ(columns[i].width, 8);
                }
                if (columns[i].column == Column::History) {
                    EXPECT_GE(columns[i].width, std::min<std::uint16_t>(graph, 5));
                    EXPECT_LE(columns[i].width, graph);
                }
            }
            if (width >= 9) {
                EXPECT_LE(used, width);
            }
        }
    }
}

// The same holds with the Loss column and the wide Latency column.
TEST(TableColumns, FitEveryWidthInOrderWithLoss) {
    for (const ColumnChoice choice :
         {ColumnChoice{true, 10}, ColumnChoice{true, 14}, ColumnChoice{false, 14}}) {
        for (std::uint32_t width = 9; width <= 200; ++width) {
            const auto columns = table_columns(static_cast<std::uint16_t>(width), 20, choice);
            SCOPED_TRACE(std::to_string(width) + " wide: " + describe(columns));
            std::uint32_t used = 0;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                used += columns[i].width + (i > 0 ? 1u : 0u);
                if (i > 0) {
                    EXPECT_LT(columns[i - 1].column, columns[i].column);
                }
                if (columns[i].column == Column::Loss) {
                    EXPECT_TRUE(choice.loss);
                }
                if (columns[i].column == Column::Latency) {
                    EXPECT_EQ(columns[i].width, choice.latency_width);
                }
            }
            EXPECT_LE(used, width);
        }
    }
}

// A heading never runs past its column: the graph's shortens when the graph is narrower.
TEST(TableColumns, HeadingsFitTheirColumns) {
    for (std::uint16_t width = 0; width <= 120; ++width) {
        for (const TableColumn& c : table_columns(width, 20)) {
            if (c.column != Column::Host || width >= 27) {
                EXPECT_LE(std::string(column_heading(c.column, c.width)).size(), c.width)
                    << describe(table_columns(width, 20));
            }
        }
    }
    EXPECT_STREQ(column_heading(Column::History, 7), "History");
    EXPECT_STREQ(column_heading(Column::History, 6), "Hist");
    EXPECT_STREQ(column_heading(Column::History, 5), "Hist");
}

}  // namespace
}  // namespace hostlark::ui
