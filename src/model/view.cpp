#include "model/view.h"

#include <algorithm>

namespace hostlark {

std::string_view effective_group(const HostState& host) {
    return host.group.empty() ? DEFAULT_GROUP : std::string_view(host.group);
}

std::string_view host_label(const HostState& host) {
    return host.alias ? std::string_view(*host.alias) : std::string_view(host.name);
}

namespace {

// std::string_view compares bytes as unsigned char: byte-wise text order, prefix first.
bool label_before(const HostState& a, const HostState& b) {
    return host_label(a) < host_label(b);
}

int status_rank(const HostState& h, bool up_first) {
    switch (host_status(h)) {
        case HostStatus::Up:
            return up_first ? 0 : 2;
        case HostStatus::Down:
            return up_first ? 2 : 0;
        case HostStatus::Pending:
            break;
    }
    return 1;
}

const char* status_heading(const HostState& h) {
    switch (host_status(h)) {
        case HostStatus::Up:
            return "Up";
        case HostStatus::Down:
            return "Down";
        case HostStatus::Pending:
            break;
    }
    return "Pending";
}

void sort_hosts(std::vector<std::size_t>& idx, const std::vector<HostState>& hs, SortMode how) {
    auto by = [&](auto before) {
        std::stable_sort(idx.begin(), idx.end(),
                         [&](std::size_t a, std::size_t b) { return before(hs[a], hs[b]); });
    };
    switch (how) {
        case SortMode::Off:
            break;
        // Hosts not yet answered for sit between the two: they are neither.
        case SortMode::DownFirst:
            by([](const HostState& a, const HostState& b) {
                if (status_rank(a, false) != status_rank(b, false))
                    return status_rank(a, false) < status_rank(b, false);
                return label_before(a, b);
            });
            break;
        case SortMode::UpFirst:
            by([](const HostState& a, const HostState& b) {
                if (status_rank(a, true) != status_rank(b, true))
                    return status_rank(a, true) < status_rank(b, true);
                return label_before(a, b);
            });
            break;
        case SortMode::Name:
            by(label_before);
            break;
    }
}

std::vector<std::size_t> filtered(const std::vector<HostState>& hs,
                                  const std::optional<std::string>& filter) {
    std::vector<std::size_t> idx;
    idx.reserve(hs.size());
    for (std::size_t i = 0; i < hs.size(); ++i)
        if (!filter || effective_group(hs[i]) == *filter) idx.push_back(i);
    return idx;
}

}  // namespace

std::vector<ViewRow> build_view(const std::vector<HostState>& hs, bool grouped,
                                const std::optional<std::string>& group_filter,
                                SortMode sort_mode) {
    std::vector<std::size_t> idx = filtered(hs, group_filter);
    std::vector<ViewRow> rows;
    if (!grouped) {
        sort_hosts(idx, hs, sort_mode);
        bool sections = sort_mode == SortMode::DownFirst || sort_mode == SortMode::UpFirst;
        rows.reserve(idx.size() + (sections ? 2 : 0));
        for (std::size_t k = 0; k < idx.size(); ++k) {
            if (sections && (k == 0 || host_status(hs[idx[k]]) != host_status(hs[idx[k - 1]])))
                rows.push_back(view_row::Header{status_heading(hs[idx[k]])});
            rows.push_back(view_row::HostRow{idx[k]});
        }
        return rows;
    }

    // Groups by effective group; members keep configuration order until sorted below.
    struct Group {
        std::string_view name;
        std::vector<std::size_t> members;
        bool any_down = false;
    };
    std::vector<Group> groups;
    for (std::size_t i : idx) {
        std::string_view g = effective_group(hs[i]);
        auto it =
            std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.name == g; });
        if (it == groups.end()) {
            groups.push_back(Group{g, {}, false});
            it = std::prev(groups.end());
        }
        it->members.push_back(i);
        if (host_status(hs[i]) == HostStatus::Down) it->any_down = true;
    }
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        if (a.any_down != b.any_down) return a.any_down;
        return a.name < b.name;
    });
    SortMode within = sort_mode == SortMode::Off ? SortMode::DownFirst : sort_mode;
    rows.reserve(idx.size() + groups.size());
    for (auto& g : groups) {
        sort_hosts(g.members, hs, within);
        rows.push_back(view_row::Header{std::string(g.name)});
        for (std::size_t i : g.members)
            rows.push_back(view_row::HostRow{i});
    }
    return rows;
}

std::optional<std::size_t> selected_row(const std::vector<ViewRow>& rows, std::size_t selected) {
    for (std::size_t p = 0; p < rows.size(); ++p) {
        if (const auto* host = std::get_if<view_row::HostRow>(&rows[p]);
            host && host->index == selected)
            return p;
    }
    return std::nullopt;
}

std::optional<std::size_t> visible_selection(const App& app) {
    if (app.selected >= app.host_states.size() || !selected_row(build_view(app), app.selected))
        return std::nullopt;
    return app.selected;
}

void keep_selection_visible(App& app) {
    const auto rows = build_view(app);
    if (selected_row(rows, app.selected)) return;
    for (const auto& row : rows) {
        if (const auto* host = std::get_if<view_row::HostRow>(&row)) {
            app.selected = host->index;
            return;
        }
    }
}

namespace {

void move_selection(App& app, int step) {
    const auto rows = build_view(app);
    const auto start = selected_row(rows, app.selected);
    if (!start) return;
    for (std::size_t p = *start;;) {
        if (step < 0) {
            if (p == 0) return;
            --p;
        } else {
            if (p + 1 >= rows.size()) return;
            ++p;
        }
        if (const auto* host = std::get_if<view_row::HostRow>(&rows[p])) {
            app.selected = host->index;
            return;
        }
    }
}

}  // namespace

void select_previous(App& app) {
    move_selection(app, -1);
}
void select_next(App& app) {
    move_selection(app, +1);
}

std::vector<std::string> group_list(const std::vector<HostState>& host_states) {
    std::vector<std::string> groups;
    groups.reserve(host_states.size());
    for (const auto& h : host_states)
        groups.emplace_back(effective_group(h));
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    return groups;
}

}  // namespace hostlark
