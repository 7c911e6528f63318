/*
 * Turns the view settings of a loaded configuration into the App's live fields and back again, and
 * holds the words, spans and stepping orders of the view's choices. make_app takes over the
 * configuration, hosts and themes and then applies the stored view to them; current_view reads the
 * same fields into a fresh ViewSettings. What make_app could not apply, such as a filter on a
 * vanished group, is therefore absent from the next current_view too.
 */
#include "model/app.h"

#include <algorithm>

#include "model/view.h"

namespace hostlark {

const char* sort_mode_label(SortMode mode) {
    switch (mode) {
        case SortMode::Off:
            return "off";
        case SortMode::DownFirst:
            return "down first";
        case SortMode::UpFirst:
            return "up first";
        case SortMode::Name:
            return "name";
        case SortMode::Latency:
            return "latency";
        case SortMode::Uptime:
            return "uptime";
    }
    // Reached only by a value outside the enumerators; running off the end without a return would
    // be undefined behaviour.
    return "off";
}

const char* history_range_label(HistoryRange range) {
    switch (range) {
        case HistoryRange::Last8h:
            return "8h";
        case HistoryRange::Last24h:
            return "24h";
        case HistoryRange::Last7d:
            return "7d";
        case HistoryRange::Last30d:
            return "30d";
        case HistoryRange::Last1y:
            return "1y";
    }
    return "24h";
}

long long history_range_span_s(HistoryRange range) {
    switch (range) {
        case HistoryRange::Last8h:
            return 28'800;
        case HistoryRange::Last24h:
            return 86'400;
        case HistoryRange::Last7d:
            return 604'800;
        case HistoryRange::Last30d:
            return 2'592'000;
        case HistoryRange::Last1y:
            // 365 days of 86'400 s, with no leap day.
            return 31'536'000;
    }
    // The same fallback as history_range_label's "24h", so label and span agree.
    return 86'400;
}

HistoryRange previous_range(HistoryRange range) {
    // The count is added first because % keeps the sign in C++: from 0, a bare 0 - 1 would stay
    // -1, while this gives HISTORY_RANGE_COUNT - 1. Both steps need the enumerators numbered from
    // 0 without gaps.
    return static_cast<HistoryRange>((static_cast<int>(range) + HISTORY_RANGE_COUNT - 1) %
                                     HISTORY_RANGE_COUNT);
}

HistoryRange next_range(HistoryRange range) {
    return static_cast<HistoryRange>((static_cast<int>(range) + 1) % HISTORY_RANGE_COUNT);
}

LatencyFigures next_latency_figures(LatencyFigures shown) {
    switch (shown) {
        case LatencyFigures::Last:
            return LatencyFigures::MedianP95;
        case LatencyFigures::MedianP95:
            return LatencyFigures::JitterDeviation;
        case LatencyFigures::JitterDeviation:
            return LatencyFigures::Last;
    }
    return LatencyFigures::Last;
}

App make_app(Config config, std::vector<HostState> host_states, std::vector<Theme> themes) {
    App app;
    app.config = std::move(config);
    app.host_states = std::move(host_states);
    app.themes = std::move(themes);
    // Refers into app.config, as `config` has been moved from by now.
    const ViewSettings& view = app.config.view;
    // Without a match theme_index stays 0; of two themes with the same name the later wins.
    for (std::size_t i = 0; i < app.themes.size(); ++i)
        if (app.themes[i].name == view.theme) app.theme_index = i;
    app.sort_mode = view.sort;
    app.grouped = view.grouped;
    // A filter on a group no host is in any more would show an empty table for no reason.
    if (view.group_filter && std::ranges::any_of(app.host_states, [&](const HostState& h) {
            return effective_group(h) == *view.group_filter;
        }))
        app.group_filter = view.group_filter;
    app.show_down_box = view.down_box;
    app.history_range = view.history_range;
    return app;
}

ViewSettings current_view(const App& app) {
    ViewSettings view;
    // The first theme is the default and is written as none, so that a file that never had a
    // view gets none.
    if (app.theme_index > 0 && app.theme_index < app.themes.size())
        view.theme = app.themes[app.theme_index].name;
    view.sort = app.sort_mode;
    view.grouped = app.grouped;
    view.group_filter = app.group_filter;
    view.down_box = app.show_down_box;
    view.history_range = app.history_range;
    return view;
}

}  // namespace hostlark
