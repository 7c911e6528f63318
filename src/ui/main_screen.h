#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "model/app.h"
#include "term/buffer.h"
#include "ui/draw.h"
#include "ui/drawing.h"

namespace hostlark::ui {

// Indices of the hosts the down box lists, in host order: those down now (host_status), the
// same hosts the header counts as down.
std::vector<std::size_t> down_hosts(const std::vector<HostState>& host_states);

// How many hosts are up, down and not yet answered for.
struct StatusCounts {
    std::size_t up = 0, down = 0, pending = 0;
    void add(const HostState& h) {
        switch (host_status(h)) {
            case HostStatus::Up:
                ++up;
                break;
            case HostStatus::Down:
                ++down;
                break;
            case HostStatus::Pending:
                ++pending;
                break;
        }
    }
};
StatusCounts count_statuses(const std::vector<HostState>& host_states);

// The status symbol of a host no probe of this run has answered for.
inline constexpr const char* PENDING_SYMBOL = "○ ";

// Rows of the down box that lists `listed` of `down` hosts: borders, a line a host (or the
// all-up line), the "more" line for those left out and one empty row.
std::uint16_t down_box_height(std::size_t down, std::size_t listed);

// How many of `down` hosts the down box lists in at most `room` rows: up to six, fewer when
// short of room; nullopt when it cannot list even one (or say all are up) and stays hidden.
std::optional<std::size_t> down_box_listed(std::size_t down, std::size_t room);

// up / total as a whole percentage, halves away from zero; 0 without hosts.
std::uint64_t up_percent(std::size_t up, std::size_t total);

// The History cell: exactly `width` columns, the newest sample leftmost among marks that
// alternate with spaces at its right end.
Line history_graph(const std::deque<std::uint64_t>& history, std::uint16_t width,
                   const Theme& theme);
// The same, with a probe that lost some of its echoes marked in `warn`; `probes` ends with the
// newest outcome, as `history` does, and may reach less far back.
Line history_graph(const std::deque<std::uint64_t>& history, const std::deque<ProbeSample>& probes,
                   std::uint16_t width, const Theme& theme);

// The Loss cell's text: none without a probe, "<1%" for a loss too small to round to one, and
// never 100% while some echo came back.
std::string loss_text(const std::optional<double>& loss_percent);

// The first cell of a header row of the host table: the label between rules and its
// summary; "Up" and "Down" count every host, other labels the hosts of that group.
Line table_header_line(const App& app, const std::string& label);

// The smallest screen the main screen is drawn on.
inline constexpr std::uint16_t MIN_SCREEN_WIDTH = 30;
inline constexpr std::uint16_t MIN_SCREEN_HEIGHT = 8;
bool screen_too_small(term::Rect area);

// What a screen below the smallest shows instead, centred: that it is too small and what it
// needs.
void draw_too_small(term::Buffer& buf, const Theme& theme);

// What the host table showed: its first row (header rows counted), how many rows fit, and
// where each host row on screen is.
struct TableFrame {
    std::size_t offset = 0;
    std::size_t rows = 0;
    std::vector<Hotspot> host_rows = {};
};

// Background, header, statistics, down box, host table and footer; the header gives way on
// screens under 30 rows, the margin and the statistics' borders under 16.
TableFrame draw_main_screen(term::Buffer& buf, const App& app, const DrawContext& ctx);

}  // namespace hostlark::ui
