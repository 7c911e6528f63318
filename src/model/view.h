#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/app.h"

namespace hostlark {

// The group a host is filed under: its group text, or "default" when that is empty.
std::string_view effective_group(const HostState& host);
std::string_view effective_group(const HostConfig& host);
// What the table shows for a host: its alias when it has one, else its name.
std::string_view host_label(const HostState& host);
std::string_view host_label(const HostConfig& host);

namespace view_row {
struct Header {
    std::string label;
    friend bool operator==(const Header&, const Header&) = default;
};
struct HostRow {
    std::size_t index;  // into host_states
    friend bool operator==(const HostRow&, const HostRow&) = default;
};
}  // namespace view_row
using ViewRow = std::variant<view_row::Header, view_row::HostRow>;

// The table's rows: the hosts the filters let through, sorted and, when `grouped`, under a
// header for each group.
std::vector<ViewRow> build_view(const std::vector<HostState>& host_states, bool grouped,
                                const std::optional<std::string>& group_filter, SortMode sort_mode,
                                std::string_view text_filter = {});
inline std::vector<ViewRow> build_view(const App& app) {
    return build_view(app.host_states, app.grouped, app.group_filter, app.sort_mode,
                      app.text_filter);
}

// Whether the filters let `host` through: its group is the one filtered on (when one is), and
// its name, display name or group holds `folded_text`, which is in lower case (ASCII letters
// are matched in either case).
bool shown_by(const HostState& host, const std::optional<std::string>& group_filter,
              std::string_view folded_text);
// How many hosts the table shows with the App's filters.
std::size_t shown_count(const App& app);

void select_previous(App& app);
void select_next(App& app);
// Moves the selection by `rows` rows of the table, stopping at its ends: a page, or the
// first and the last host for a move longer than the table.
void move_selection_by(App& app, long rows);

// The position in `rows` of the host at `selected`, when the view shows it.
std::optional<std::size_t> selected_row(const std::vector<ViewRow>& rows, std::size_t selected);
// The selected host when the view shows it: only what is highlighted on screen may be edited,
// deleted or opened.
std::optional<std::size_t> visible_selection(const App& app);
// A filter, a sort, a grouping or a probe outcome can take the selected host out of the view;
// the selection then moves to the first host the view shows, so that it is never a host the
// user cannot see.
void keep_selection_visible(App& app);

// The distinct effective groups in text order.
std::vector<std::string> group_list(const std::vector<HostState>& host_states);

}  // namespace hostlark
