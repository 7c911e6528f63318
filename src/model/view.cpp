/*
 * Turns the list of host states into the rows of the host table and moves the selection over them.
 * Filtering yields positions in the host list, those positions are sorted, and build_view wraps
 * them in rows with headers between them. The host list itself is never reordered, so
 * App::selected stays a position in that list while its row is looked up in a freshly built view.
 * Filter, sort or grouping changes can hide the selected host, after which keep_selection_visible
 * has to run before the selection can be moved again.
 */
#include "model/view.h"

#include <algorithm>

namespace hostlark {
namespace {

// The result is a view of the argument or of the constant, not a copy, so it is valid no longer
// than the host it was taken from. The same goes for alias_or_name.
std::string_view group_or_default(const std::string& group) {
    return group.empty() ? DEFAULT_GROUP : std::string_view(group);
}
std::string_view alias_or_name(const std::optional<std::string>& alias, const std::string& name) {
    // An alias that is set but empty still wins over the name; the test is for presence, not for
    // content.
    return alias ? std::string_view(*alias) : std::string_view(name);
}

}  // namespace

std::string_view effective_group(const HostState& host) {
    return group_or_default(host.group);
}
std::string_view effective_group(const HostConfig& host) {
    return group_or_default(host.group);
}

std::string_view host_label(const HostState& host) {
    return alias_or_name(host.alias, host.name);
}
std::string_view host_label(const HostConfig& host) {
    return alias_or_name(host.alias, host.name);
}

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
char fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The end of the run of digits that starts at `pos`.
std::size_t digits_end(std::string_view text, std::size_t pos) {
    while (pos < text.size() && is_digit(text[pos]))
        ++pos;
    return pos;
}

// The order people read names in: letters in either case alike and a run of digits by its
// number, so that "host2" comes before "host10". Letters outside ASCII compare by their bytes.
int natural_compare(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            const std::size_t a_end = digits_end(a, i), b_end = digits_end(b, j);
            // Leading zeros say nothing of the number; the last digit always counts.
            while (i + 1 < a_end && a[i] == '0')
                ++i;
            while (j + 1 < b_end && b[j] == '0')
                ++j;
            // With leading zeros gone, the longer run is the larger number, and runs of equal
            // length compare as text just as they do as numbers. Nothing is converted to an
            // integer, so a run of any length works. For "host2" and "host10" the lengths are 1
            // and 2, so "host2" comes first.
            if (a_end - i != b_end - j) return a_end - i < b_end - j ? -1 : 1;
            if (const int c = a.substr(i, a_end - i).compare(b.substr(j, b_end - j)); c != 0)
                return c;
            // Both sides go on after their whole run, even when zeros made the runs differ in
            // length: "a01b" and "a1b" both continue at "b".
            i = a_end;
            j = b_end;
            continue;
        }
        // Compared as unsigned bytes, so that bytes outside ASCII sort after the letters whether
        // or not char is signed.
        const auto x = static_cast<unsigned char>(fold(a[i]));
        const auto y = static_cast<unsigned char>(fold(b[j]));
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // One name is the beginning of the other, and the shorter one goes first: "web" before "web1".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

// Names alike by that order ("Web" and "web", "a01" and "a1") keep byte order, so that the
// order is the same at every frame.
bool label_before(const HostState& a, const HostState& b) {
    const int c = natural_compare(host_label(a), host_label(b));
    return c != 0 ? c < 0 : host_label(a) < host_label(b);
}

// Only `text` is folded here. The needle must already be in lower case, as an upper-case letter in
// it would match nothing.
bool holds_folded(std::string_view text, std::string_view folded_needle) {
    if (folded_needle.empty()) return true;
    if (text.size() < folded_needle.size()) return false;
    for (std::size_t at = 0; at + folded_needle.size() <= text.size(); ++at) {
        std::size_t k = 0;
        while (k < folded_needle.size() && fold(text[at + k]) == folded_needle[k])
            ++k;
        if (k == folded_needle.size()) return true;
    }
    return false;
}

// Pending ranks 1 in both directions, between the 0 and 2 that Up and Down swap.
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

// Sorts positions in `hs`, not the hosts. The sort is stable, so hosts with the same label and
// figures stay in the order `idx` had, and Off leaves that order untouched.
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
        // Worst first: the slowest reply, the lowest uptime. Hosts without a figure follow.
        case SortMode::Latency:
            by([](const HostState& a, const HostState& b) {
                // Latency counts only between two hosts that are up. The others follow as one
                // block in label order, down and pending mixed, whatever latency they still hold.
                const bool a_up = host_status(a) == HostStatus::Up;
                const bool b_up = host_status(b) == HostStatus::Up;
                if (a_up != b_up) return a_up;
                if (a_up && a.latency_ms != b.latency_ms) return a.latency_ms > b.latency_ms;
                return label_before(a, b);
            });
            break;
        case SortMode::Uptime:
            by([](const HostState& a, const HostState& b) {
                // A host without checks has no uptime to compare, so it is set apart before
                // uptime_percent is called. This keeps it from ranking as either the worst or the
                // best.
                if ((a.checks > 0) != (b.checks > 0)) return a.checks > 0;
                if (a.checks > 0 && uptime_percent(a) != uptime_percent(b))
                    return uptime_percent(a) < uptime_percent(b);
                return label_before(a, b);
            });
            break;
    }
}

std::vector<std::size_t> filtered(const std::vector<HostState>& hs,
                                  const std::optional<std::string>& group_filter,
                                  std::string_view text_filter) {
    // Folded once here, because holds_folded expects a needle in lower case and is called up to
    // three times for each host.
    std::string needle(text_filter);
    for (char& c : needle)
        c = fold(c);
    std::vector<std::size_t> idx;
    idx.reserve(hs.size());
    for (std::size_t i = 0; i < hs.size(); ++i)
        if (shown_by(hs[i], group_filter, needle)) idx.push_back(i);
    return idx;
}

}  // namespace

bool shown_by(const HostState& host, const std::optional<std::string>& group_filter,
              std::string_view folded_text) {
    // The group must match exactly, upper and lower case included, while the text below matches
    // either case. A host with no group text is found under the default group's name. An empty
    // text lets every host of the group through.
    if (group_filter && effective_group(host) != *group_filter) return false;
    return holds_folded(host.name, folded_text) ||
           (host.alias && holds_folded(*host.alias, folded_text)) ||
           holds_folded(effective_group(host), folded_text);
}

std::size_t shown_count(const App& app) {
    // Counts hosts without sorting or building rows, so headers are not included.
    return filtered(app.host_states, app.group_filter, app.text_filter).size();
}

std::vector<ViewRow> build_view(const std::vector<HostState>& hs, bool grouped,
                                const std::optional<std::string>& group_filter, SortMode sort_mode,
                                std::string_view text_filter) {
    std::vector<std::size_t> idx = filtered(hs, group_filter, text_filter);
    std::vector<ViewRow> rows;
    if (!grouped) {
        sort_hosts(idx, hs, sort_mode);
        bool sections = sort_mode == SortMode::DownFirst || sort_mode == SortMode::UpFirst;
        rows.reserve(idx.size() + (sections ? 2 : 0));
        for (std::size_t k = 0; k < idx.size(); ++k) {
            // A header goes in wherever the status differs from the host before. That gives one
            // header per status only because both of these sort modes place hosts of equal status
            // next to each other; the other modes get no headers.
            if (sections && (k == 0 || host_status(hs[idx[k]]) != host_status(hs[idx[k - 1]])))
                rows.push_back(view_row::Header{status_heading(hs[idx[k]])});
            rows.push_back(view_row::HostRow{idx[k]});
        }
        return rows;
    }

    // Groups by effective group; members keep configuration order until sorted below.
    struct Group {
        // A view into `hs` or the default name, which both outlive this list; the header row below
        // gets its own copy.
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
            // push_back may move the vector's storage, so the iterator from the search cannot be
            // used and is taken again.
            it = std::prev(groups.end());
        }
        it->members.push_back(i);
        if (host_status(hs[i]) == HostStatus::Down) it->any_down = true;
    }
    // Groups with a host down come first, then by name in byte order. Names are distinct here, so
    // a sort that is not stable still gives one possible order.
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        if (a.any_down != b.any_down) return a.any_down;
        return a.name < b.name;
    });
    // Grouped tables have no unsorted form: Off puts the down hosts of each group first. There are
    // no status headers within a group.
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

// The result counts header rows, whereas `selected` is a position in host_states; the two must not
// be mixed up.
std::optional<std::size_t> selected_row(const std::vector<ViewRow>& rows, std::size_t selected) {
    for (std::size_t p = 0; p < rows.size(); ++p) {
        if (const auto* host = std::get_if<view_row::HostRow>(&rows[p]);
            host && host->index == selected)
            return p;
    }
    return std::nullopt;
}

std::optional<std::size_t> visible_selection(const App& app) {
    // The range check comes first, so a selection past the end of the host list is rejected
    // without building a view.
    if (app.selected >= app.host_states.size() || !selected_row(build_view(app), app.selected))
        return std::nullopt;
    return app.selected;
}

void keep_selection_visible(App& app) {
    const auto rows = build_view(app);
    // A selection still in view is left alone. When the view holds no host at all, the loop below
    // finds nothing and the selection stays as it was, hidden; visible_selection then returns
    // nothing.
    if (selected_row(rows, app.selected)) return;
    for (const auto& row : rows) {
        if (const auto* host = std::get_if<view_row::HostRow>(&row)) {
            app.selected = host->index;
            return;
        }
    }
}

namespace {

// Walks row by row in the direction of `step`, whose sign alone matters, until it meets a host.
// With the rows header, host 4, header, host 2, a step down from host 4 passes the header and
// selects host 2. At either end of the table the selection does not change.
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

void move_selection_by(App& app, long rows) {
    const auto view = build_view(app);
    const auto start = selected_row(view, app.selected);
    // Without a visible selection there is no row to count from, so nothing moves.
    if (!start || view.empty()) return;
    const long last = static_cast<long>(view.size()) - 1;
    // The target counts header rows as well, so a page covers as many rows as asked for, not as
    // many hosts. It may therefore land on a header, which the two loops below resolve.
    const long target = std::clamp(static_cast<long>(*start) + rows, 0L, last);
    // The host at the target row, or the nearest one beyond it in the same direction, or,
    // past the last host, the last one before it.
    auto host_at = [&](long p) -> std::optional<std::size_t> {
        if (const auto* host = std::get_if<view_row::HostRow>(&view[static_cast<std::size_t>(p)]))
            return host->index;
        return std::nullopt;
    };
    const long step = rows < 0 ? -1 : 1;
    // For a move of 0 rows the target is the selected row itself, so the first pass finds the same
    // host again.
    for (long p = target; p >= 0 && p <= last; p += step)
        if (auto index = host_at(p)) {
            app.selected = *index;
            return;
        }
    // Reached when just headers lie between the target and the table's end. Moving up to row 0, a
    // header, the first pass runs off the top and this one turns back to the host at row 1. It
    // finds a host at the latest at the starting row.
    for (long p = target; p >= 0 && p <= last; p -= step)
        if (auto index = host_at(p)) {
            app.selected = *index;
            return;
        }
}

std::vector<std::string> group_list(const std::vector<HostState>& host_states) {
    std::vector<std::string> groups;
    groups.reserve(host_states.size());
    for (const auto& h : host_states)
        groups.emplace_back(effective_group(h));
    std::sort(groups.begin(), groups.end());
    // std::unique removes only neighbours that are equal, so it depends on the sort above.
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    return groups;
}

}  // namespace hostlark
