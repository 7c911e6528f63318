#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/alert_state.h"
#include "model/defaults.h"
#include "model/probe_sample.h"

namespace hostlark {

enum class SortMode { Off = 0, DownFirst = 1, UpFirst = 2, Name = 3, Latency = 4, Uptime = 5 };
inline constexpr int SORT_MODE_COUNT = 6;
const char* sort_mode_label(SortMode mode);

// The last three are drawn from the hourly and daily roll-ups where the log does not reach.
enum class HistoryRange { Last8h = 0, Last24h = 1, Last7d = 2, Last30d = 3, Last1y = 4 };
inline constexpr int HISTORY_RANGE_COUNT = 5;
const char* history_range_label(HistoryRange range);

// How the table was last shown, kept between runs. The defaults are what a first start shows.
struct ViewSettings {
    std::string theme;  // a theme's name; empty for the first theme
    SortMode sort = SortMode::Off;
    bool grouped = false;
    std::optional<std::string> group_filter;
    bool down_box = false;
    HistoryRange history_range = HistoryRange::Last24h;
    friend bool operator==(const ViewSettings&, const ViewSettings&) = default;
};

// The persisted settings of one monitored host. Field order is the file's key order.
struct HostConfig {
    std::string name;
    std::uint64_t interval_m = 0;
    std::string group;
    std::optional<std::string> alias;
    // A muted host is judged as any other but never alerts; the file names it only when set.
    bool mute = false;
    friend bool operator==(const HostConfig&, const HostConfig&) = default;
};

// When a host counts as down, up or degraded, and how the user hears of a change. Every
// default keeps one probe deciding and every channel off, as before these settings.
struct AlertSettings {
    std::uint32_t down_after = 1;  // failed probes in a row before down is confirmed
    std::uint32_t up_after = 1;    // good probes in a row before up is confirmed
    // While a host fails but is not confirmed down yet, it is probed again this soon.
    std::optional<std::uint64_t> retry_s = std::nullopt;
    std::optional<double> degraded_ms = std::nullopt;
    std::optional<double> degraded_loss_pct = std::nullopt;
    // More confirmed changes within an hour than this make a host flapping.
    std::uint32_t flap_changes = DEFAULT_FLAP_CHANGES;
    bool bell = false;
    bool desktop = false;
    // A program and its arguments, run without a shell; empty for none.
    std::vector<std::string> command = {};
    std::uint64_t timeout_s = DEFAULT_ALERT_TIMEOUT_S;
    friend bool operator==(const AlertSettings&, const AlertSettings&) = default;
};

// The rules one host is judged by: the settings, with the host's own mute.
AlertRules alert_rules(const AlertSettings& settings, const HostConfig& host);

struct Config {
    std::vector<HostConfig> hosts;
    std::uint64_t timeout_ms = DEFAULT_TIMEOUT_MS;
    std::uint64_t graph_width = DEFAULT_GRAPH_WIDTH;
    // Whether start-up asks for the latest release; the file names it only when it is off.
    bool check_updates = true;
    ViewSettings view = {};
    // The colour depth as the file names it ("auto", "24bit", "256", "16", "none"), kept as
    // written: the terminal layer reads the names, and start-up says when it cannot.
    std::string colors = std::string(DEFAULT_COLORS);
    // Whether the terminal reports clicks and the wheel; off leaves the mouse to the terminal's
    // own selection.
    bool mouse = true;
    // How many probes may run at once; the file names it only when it is not the default.
    std::uint64_t parallel = DEFAULT_PARALLEL;
    // Echo requests per probe, 1 to MAX_ECHOES; the file names it only when it is not one.
    std::uint32_t echoes = DEFAULT_ECHOES;
    AlertSettings alerts = {};
    // Rows the uptime log keeps at a compaction; the file names it only when not the default.
    std::uint64_t log_keep_rows = DEFAULT_LOG_KEEP_ROWS;
    // Days the roll-ups are kept; the file names it only when not the default.
    int history_days = DEFAULT_HISTORY_DAYS;
    // The Prometheus exposition: a file rewritten after each round of outcomes (a ".prom" file
    // in a textfile collector's folder), and an HTTP endpoint's "host:port", kept as written;
    // the file names each only when it is set.
    std::optional<std::string> metrics_file = std::nullopt;
    std::optional<std::string> metrics_listen = std::nullopt;
    friend bool operator==(const Config&, const Config&) = default;
};

// One probe's result, moved from the probe worker to the UI thread.
struct PingOutcome {
    std::string name;
    std::string timestamp;  // local "%Y-%m-%d %H:%M:%S" at the probe's start
    bool up = false;
    double latency_ms = 0;  // the median of the replies' times
    std::uint32_t sent = 1;
    // Replies; an up outcome had one at least, whatever this says.
    std::uint32_t received = 0;
    std::vector<double> reply_times_ms = {};  // each reply's time that ping gave, in arrival order
    friend bool operator==(const PingOutcome&, const PingOutcome&) = default;
};

// The runtime state of one configured host; entry i of App::host_states belongs to host i.
struct HostState {
    std::string name;
    std::string group;
    std::optional<std::string> alias;
    std::uint64_t interval_m = 0;
    bool up = false;
    double latency_ms = 0;
    std::uint64_t checks = 0;
    std::uint64_t ups = 0;
    std::deque<std::uint64_t> history;  // one sample per counted outcome, oldest first
    // The same outcomes as `history`, newest last, as the link figures read them. Where it is
    // shorter, the older samples of `history` count as probes of one echo.
    std::deque<ProbeSample> probes;
    // Whether an outcome came in this run; until one does, `up` says nothing.
    bool probed = false;
    // The last outcome the log holds from before this run, shown as such until the first probe.
    std::optional<bool> earlier_up;
    // What the probes of this run confirm; `up` and `probed` follow it, so that a host failing
    // fewer probes in a row than a confirmation needs is neither counted nor shown as down.
    AlertState alert = {};
    // Whether the newest probe was answered, whatever is confirmed.
    bool last_up = false;
};

HostState new_host_state(const HostConfig& host);
double uptime_percent(const HostState& state);

// What is known of a host now. The header, the down box, the group headers and the sorting all
// count by this one rule: a host no probe of this run has confirmed is neither up nor down; a
// degraded one is up.
enum class HostStatus { Pending, Up, Down };
inline HostStatus host_status(const HostState& state) {
    if (!state.probed) return HostStatus::Pending;
    return state.up ? HostStatus::Up : HostStatus::Down;
}

namespace update {
struct Idle {
    friend bool operator==(const Idle&, const Idle&) = default;
};
struct Checking {
    friend bool operator==(const Checking&, const Checking&) = default;
};
struct Downloading {
    std::string version;
    friend bool operator==(const Downloading&, const Downloading&) = default;
};
struct Installing {
    std::string version;
    friend bool operator==(const Installing&, const Installing&) = default;
};
// Also carries the one-line status messages of the key handlers.
struct Failed {
    std::string message;
    friend bool operator==(const Failed&, const Failed&) = default;
};
struct Done {
    std::string version;
    friend bool operator==(const Done&, const Done&) = default;
};
}  // namespace update

using UpdateState = std::variant<update::Idle, update::Checking, update::Downloading,
                                 update::Installing, update::Failed, update::Done>;

// One thing the alerting did, for the events list and the alerts file: a confirmed change, a
// channel's result, a command that failed, a notice dropped from a full queue.
struct AlertRecord {
    std::string time;  // local "%Y-%m-%d %H:%M:%S"
    std::string host;  // empty for what concerns no one host
    std::string from;
    std::string to;
    std::string channel;  // "state", "bell", "terminal", "desktop", "command", "queue"
    std::string result;
    friend bool operator==(const AlertRecord&, const AlertRecord&) = default;
};

namespace msg {
struct Probe {
    PingOutcome outcome;
    // The schedule entry's generation the probe was made for: an outcome of settings that
    // have changed since is dropped.
    std::uint64_t generation = 0;
};
struct NewVersion {
    std::string version;
};
struct Update {
    UpdateState state;
};
// What the alerting did, from its own threads.
struct Alert {
    AlertRecord record;
};
// A notice for the terminal itself (its bell, and a desktop notice where it shows one), which
// only the UI thread writes to.
struct TerminalNotice {
    std::string title;
    std::string body;
};
}  // namespace msg

using UiMessage =
    std::variant<msg::Probe, msg::NewVersion, msg::Update, msg::Alert, msg::TerminalNotice>;

// A 24-bit colour.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A named palette of fifteen colour roles.
struct Theme {
    std::string name;
    Rgb background, text, text_bright, accent, selection_bg, selection_fg, text_dim, uptime, border,
        up, down, graph, separator, popup_bg, warn;
};

// The roles in their fixed order, with their names: the one list that palettes and their
// checks go by.
struct ThemeRole {
    const char* name;
    Rgb Theme::*colour;
};
inline constexpr ThemeRole THEME_ROLES[] = {
    {"background", &Theme::background},
    {"text", &Theme::text},
    {"text_bright", &Theme::text_bright},
    {"accent", &Theme::accent},
    {"selection_bg", &Theme::selection_bg},
    {"selection_fg", &Theme::selection_fg},
    {"text_dim", &Theme::text_dim},
    {"uptime", &Theme::uptime},
    {"border", &Theme::border},
    {"up", &Theme::up},
    {"down", &Theme::down},
    {"graph", &Theme::graph},
    {"separator", &Theme::separator},
    {"popup_bg", &Theme::popup_bg},
    // A probe that lost some of its echoes: an amber in every palette, between up and down.
    {"warn", &Theme::warn},
};

}  // namespace hostlark
