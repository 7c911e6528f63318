#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/records.h"
#include "model/table_state.h"

namespace hostlark {

enum class SortMode { Off = 0, DownFirst = 1, UpFirst = 2, Name = 3 };
inline constexpr int SORT_MODE_COUNT = 4;
const char* sort_mode_label(SortMode mode);

enum class HistoryRange { Last8h = 0, Last24h = 1, Last7d = 2 };
const char* history_range_label(HistoryRange range);
long long history_range_span_s(HistoryRange range);
HistoryRange previous_range(HistoryRange range);
HistoryRange next_range(HistoryRange range);

// The add/edit form: the texts exactly as typed.
struct HostForm {
    std::string name;
    std::string interval;
    std::string group;
    std::string alias;
    unsigned focus = 0;  // 0 name, 1 interval, 2 group, 3 alias
    friend bool operator==(const HostForm&, const HostForm&) = default;
};

namespace mode {
struct Normal {};
struct AddHost {
    HostForm form;
};
struct EditHost {
    std::string old_name;
    HostForm form;
};
struct SortPicker {
    unsigned cursor = 0;
};
struct GroupFilter {
    std::vector<std::string> groups;
    std::size_t cursor = 0;
};
struct ImportCsv {
    std::string path;
};
struct ExportCsv {
    std::string directory;
};
struct History {
    std::size_t host_index = 0;
    HistoryRange range = HistoryRange::Last24h;
};
struct ConfirmDelete {};
}  // namespace mode

using Mode =
    std::variant<mode::Normal, mode::AddHost, mode::EditHost, mode::SortPicker, mode::GroupFilter,
                 mode::ImportCsv, mode::ExportCsv, mode::History, mode::ConfirmDelete>;

// All mutable user-interface state; owned by the UI thread.
struct App {
    Config config;
    std::vector<HostState> host_states;  // entry i belongs to config.hosts[i]
    std::vector<Theme> themes;
    std::size_t theme_index = 0;
    std::size_t selected = 0;
    TableState table_state;
    Mode mode = mode::Normal{};
    SortMode sort_mode = SortMode::Off;
    std::optional<std::string> group_filter;
    bool grouped = false;
    bool show_down_box = false;
    std::string last_check = "\xE2\x80\x94";  // an em dash until the first outcome
    std::optional<std::string> available_version;
    UpdateState update_state = update::Idle{};
    // Why the last save of the host list failed ("moxlet.json: Read-only file system"); shown
    // until a save succeeds.
    std::optional<std::string> save_failure;
    // Set at start-up when an update handed to the updater script did not come ("the last
    // update did not complete"); shown for the whole run.
    std::optional<std::string> update_warning;
    bool exit_after_update = false;

    const Theme& theme() const { return themes[theme_index]; }
};

App make_app(Config config, std::vector<HostState> host_states, std::vector<Theme> themes);

}  // namespace hostlark
