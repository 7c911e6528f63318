#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/outages.h"
#include "model/records.h"
#include "model/rollup.h"
#include "platform/files.h"
#include "text/csv_record_counter.h"
#include "text/line_edit.h"

namespace hostlark {

long long history_range_span_s(HistoryRange range);
HistoryRange previous_range(HistoryRange range);
HistoryRange next_range(HistoryRange range);

// Why a form cannot be saved as it stands: the field at fault and the words the form shows.
struct FormProblem {
    unsigned field = 0;  // as HostForm::focus counts them
    std::string text;
    friend bool operator==(const FormProblem&, const FormProblem&) = default;
};

// The add/edit form: the texts exactly as typed.
struct HostForm {
    std::string name;
    std::string interval;
    std::string group;
    std::string alias;
    unsigned focus = 0;                  // 0 name, 1 interval, 2 group, 3 alias
    std::optional<FormProblem> error;    // why Enter did not save, shown in the form
    std::size_t cursor = CURSOR_AT_END;  // in the focused field; a field is entered at its end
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
struct History {
    std::size_t host_index = 0;
    HistoryRange range = HistoryRange::Last24h;
    // The range ends here instead of now: an outage opened from the outage list.
    std::optional<WallSeconds> anchor = std::nullopt;
};
// The outage list: every configured host's outages, newest first, as the loop last read them
// from the log and the roll-ups.
struct Outages {
    std::vector<OutageEntry> entries = {};  // blips and every group included
    bool loaded = false;                    // false until the loop has read them
    std::size_t cursor = 0;                 // in the entries shown
    std::size_t scroll = 0;                 // the first entry shown
    std::optional<std::string> group = std::nullopt;  // only this effective group
    std::optional<std::string> host = std::nullopt;   // only this host, opened from its history
    bool blips = false;                               // runs too short to confirm shown too
    std::optional<History> back = std::nullopt;       // the history view it was opened from
};
struct ImportCsv {
    std::string path;
    std::size_t cursor = CURSOR_AT_END;
};
struct ExportCsv {
    std::string directory;
    std::size_t cursor = CURSOR_AT_END;
    // Set when the outage list is exported: the list to write and go back to.
    std::optional<Outages> outages = std::nullopt;
};
struct ConfirmDelete {};
// The key list over the screen it was opened from.
struct Help {
    std::size_t scroll = 0;       // the first line shown
    std::optional<History> back;  // the history view to go back to, when opened there
};
// The search line under the table; what it holds is App::text_filter, applied as it is typed.
struct Search {
    std::size_t cursor = CURSOR_AT_END;
};
// The alert events list over the screen, newest first.
struct Events {
    std::size_t scroll = 0;
};
}  // namespace mode

using Mode = std::variant<mode::Normal, mode::AddHost, mode::EditHost, mode::SortPicker,
                          mode::GroupFilter, mode::ImportCsv, mode::ExportCsv, mode::History,
                          mode::ConfirmDelete, mode::Help, mode::Search, mode::Events,
                          mode::Outages>;

// A one-line report of what happened, with a title that names it ("Configuration").
struct StatusMessage {
    std::string title;
    std::string text;
    bool failure = false;  // drawn in the colour of down hosts
    friend bool operator==(const StatusMessage&, const StatusMessage&) = default;
};

// Uptime-log rows that could not be written yet, oldest first and each ended by its LF, with
// the length of each, and why the last try failed ("uptime-log.csv: reason"). The next append
// writes them before its own row; the footer shows the reason until an append succeeds.
struct LogBacklog {
    std::string rows;
    std::deque<std::size_t> row_sizes;
    std::optional<std::string> failure;
};

// The uptime log's records as this program last counted or wrote them, so that the compaction
// check every few seconds need not read the file: `counter` was fed every byte of the file up
// to `stamp`, the file as it then was. Another program's rows, an edit or a deletion change the
// stamp, and the next check counts the file anew; no stamp means it was never counted.
struct LogTally {
    std::optional<platform::FileStamp> stamp;
    CsvRecordCounter counter;
    char last_byte = '\n';  // the last byte counted, when there was one
};

// What the host table's latency column shows: the last probe's latency, or figures over the
// probes the history graph shows.
enum class LatencyFigures { Last, MedianP95, JitterDeviation };
LatencyFigures next_latency_figures(LatencyFigures shown);

// All mutable user-interface state; owned by the UI thread.
// The most alert events the list keeps in memory; the alerts file keeps more.
inline constexpr std::size_t MAX_ALERT_EVENTS = 200;

struct App {
    Config config;
    std::vector<HostState> host_states;  // entry i belongs to config.hosts[i]
    std::vector<Theme> themes;
    std::size_t theme_index = 0;
    // The selected host, by its place in config.hosts: a sort, a filter or a probe outcome
    // moves its row, never the selection. Its row is found afresh for every frame.
    std::size_t selected = 0;
    // The history view opens on the range last chosen in this run.
    HistoryRange history_range = HistoryRange::Last24h;
    // The first row the host table showed in the last frame (header rows counted). A frame
    // starts from it and scrolls only as far as the selected row needs; the loop keeps what
    // the frame returns.
    std::size_t table_offset = 0;
    // The host table's rows on screen in the last frame: how far a page moves.
    std::size_t table_page = 0;
    Mode mode = mode::Normal{};
    SortMode sort_mode = SortMode::Off;
    std::optional<std::string> group_filter;
    // Only hosts whose name, display name or group holds this text (any case) are shown.
    std::string text_filter;
    bool grouped = false;
    bool show_down_box = false;
    LatencyFigures latency_figures = LatencyFigures::Last;
    std::string last_check = "\xE2\x80\x94";  // an em dash until the first outcome
    std::optional<std::string> available_version;
    UpdateState update_state = update::Idle{};
    // Why the last save of the host list failed ("moxlet.json: Read-only file system"); shown
    // until a save succeeds.
    std::optional<std::string> save_failure;
    // What is wrong with the configuration file found at start-up, and what was shown instead;
    // stays in the footer for the whole run.
    std::optional<std::string> config_notice;
    // The configuration file found at start-up could not be used and is still in place: it is
    // moved aside before the first save, which would otherwise replace the user's only copy.
    bool keep_config_before_save = false;
    // A message in a box over the screen until Esc closes it.
    std::optional<StatusMessage> status;
    LogBacklog log_backlog;
    LogTally log_tally;
    // Each host's probes of the hours not yet in the hours file: the open one, and any the
    // last append could not write.
    RollupSet pending_hours;
    // Why the roll-up files could not be written or rebuilt ("uptime-hours.csv: reason");
    // shown until a write succeeds.
    std::optional<std::string> rollup_failure;
    // Why the metrics cannot be exported ("metrics file: …", "metrics endpoint: …").
    std::optional<std::string> metrics_failure;
    // Set at start-up when an update handed to the updater script did not come ("the last
    // update did not complete"); shown for the whole run.
    std::optional<std::string> update_warning;
    bool exit_after_update = false;
    // Whether start-up asked for the latest release (not with --no-update-check or
    // "check_updates": false); the help says which.
    bool checks_releases = true;
    // What the alerting did, newest first, MAX_ALERT_EVENTS at most.
    std::deque<AlertRecord> alert_events;
    // Notices for the terminal itself, written by the loop after the frame they came with.
    std::vector<msg::TerminalNotice> terminal_notices;

    const Theme& theme() const { return themes[theme_index]; }
};

// The App over a loaded configuration, shown as its view settings say: a theme or a group
// filter that no longer exists is left at its default.
App make_app(Config config, std::vector<HostState> host_states, std::vector<Theme> themes);

// How the App shows the table now, as the configuration keeps it.
ViewSettings current_view(const App& app);

}  // namespace hostlark
