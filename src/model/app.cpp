#include "model/app.h"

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
    }
    return 86'400;
}

HistoryRange previous_range(HistoryRange range) {
    return static_cast<HistoryRange>((static_cast<int>(range) + 2) % 3);
}

HistoryRange next_range(HistoryRange range) {
    return static_cast<HistoryRange>((static_cast<int>(range) + 1) % 3);
}

App make_app(Config config, std::vector<HostState> host_states, std::vector<Theme> themes) {
    App app;
    app.config = std::move(config);
    app.host_states = std::move(host_states);
    app.themes = std::move(themes);
    return app;
}

}  // namespace hostlark
