#include <algorithm>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/defaults.h"
#include "model/listen_address.h"
#include "storage/config.h"
#include "storage/view_names.h"
#include "text/utf8.h"

namespace hostlark {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

struct Parsed {
    Json value;
    bool duplicate_key = false;
};

// One generic parse that also notices a key given twice in any object; the value itself keeps
// the last of the duplicates, as the lenient reading wants.
std::optional<Parsed> parse_json(std::string_view text) {
    Parsed parsed;
    std::vector<std::set<std::string>> open_objects;
    auto watch = [&](int, Json::parse_event_t event, Json& node) {
        switch (event) {
            case Json::parse_event_t::object_start:
                open_objects.emplace_back();
                break;
            case Json::parse_event_t::object_end:
                if (!open_objects.empty()) open_objects.pop_back();
                break;
            case Json::parse_event_t::key:
                if (!open_objects.empty() &&
                    !open_objects.back().insert(node.get<std::string>()).second)
                    parsed.duplicate_key = true;
                break;
            default:
                break;
        }
        return true;
    };
    parsed.value = Json::parse(text.begin(), text.end(), watch, /*allow_exceptions=*/false);
    if (parsed.value.is_discarded()) return std::nullopt;
    return parsed;
}

// A non-negative integer that fits 64 bits; larger ones arrive as floating point.
std::optional<std::uint64_t> as_u64(const Json& value) {
    if (!value.is_number_unsigned()) return std::nullopt;
    return value.get<std::uint64_t>();
}

const Json* member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// "parallel" when it is a whole number in its range.
std::optional<std::uint64_t> parallel_of(const Json& value) {
    auto slots = as_u64(value);
    if (!slots || *slots < MIN_PARALLEL || *slots > MAX_PARALLEL) return std::nullopt;
    return slots;
}

// Only an absent key or true leaves the check on: the key exists to turn it off, and of the
// readings of a value that is no boolean ("no", 0, null) the one that sends nothing anywhere
// is the safe one.
bool check_updates_of(const Json& root) {
    const Json* value = member(root, "check_updates");
    return value == nullptr || (value->is_boolean() && value->get<bool>());
}

// Mouse reports stay on unless the key says false: a value that is no boolean says nothing.
bool mouse_of(const Json& root) {
    const Json* value = member(root, "mouse");
    return value == nullptr || !value->is_boolean() || value->get<bool>();
}

// A count is brought within 1 to MAX_ECHOES; anything else (a negative or fractional number,
// a text), or no key, is one echo.
// A wrong count never costs the file its hosts.
std::uint32_t echoes_of(const Json& root) {
    const Json* value = member(root, "echoes");
    if (value == nullptr) return DEFAULT_ECHOES;
    if (value->is_number_unsigned())
        return static_cast<std::uint32_t>(
            std::clamp<std::uint64_t>(value->get<std::uint64_t>(), 1, MAX_ECHOES));
    return DEFAULT_ECHOES;
}

// A count of probes in a row, 1 to MAX_PROBES_IN_ROW; anything else keeps the default.
std::uint32_t probes_in_row_of(const Json& root, const char* key, std::uint32_t fallback) {
    const Json* value = member(root, key);
    if (value == nullptr || !value->is_number_unsigned()) return fallback;
    return static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(value->get<std::uint64_t>(), 1, MAX_PROBES_IN_ROW));
}

// A limit that is a finite number from 0 to `most`; none leaves its check off.
std::optional<double> limit_of(const Json& root, const char* key, double most) {
    const Json* value = member(root, key);
    if (value == nullptr || !value->is_number()) return std::nullopt;
    const double limit = value->get<double>();
    if (!(limit >= 0 && limit <= most)) return std::nullopt;
    return limit;
}

bool flag_of(const Json& root, const char* key) {
    const Json* value = member(root, key);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

// The command is a list of a program and its arguments: a text would need a shell to split
// it, and a shell would read a host's name as syntax. Anything but a list of texts with a
// program first runs nothing.
std::vector<std::string> command_of(const Json& root) {
    const Json* value = member(root, "alert_command");
    if (value == nullptr || !value->is_array() || value->empty()) return {};
    std::vector<std::string> command;
    for (const Json& part : *value) {
        if (!part.is_string()) return {};
        command.push_back(part.get<std::string>());
    }
    if (command.front().empty()) return {};
    return command;
}

// Every alert setting on its own: one that is wrong keeps its default and never costs the
// file its hosts.
AlertSettings alerts_of(const Json& root) {
    AlertSettings alerts;
    alerts.down_after = probes_in_row_of(root, "down_after", alerts.down_after);
    alerts.up_after = probes_in_row_of(root, "up_after", alerts.up_after);
    if (const Json* retry = member(root, "retry_s");
        retry && retry->is_number_unsigned() && retry->get<std::uint64_t>() >= 1)
        alerts.retry_s = retry->get<std::uint64_t>();
    alerts.degraded_ms = limit_of(root, "degraded_ms", MAX_DEGRADED_MS);
    alerts.degraded_loss_pct = limit_of(root, "degraded_loss_pct", 100);
    if (const Json* flaps = member(root, "flap_changes"); flaps && flaps->is_number_unsigned())
        alerts.flap_changes = static_cast<std::uint32_t>(
            std::clamp<std::uint64_t>(flaps->get<std::uint64_t>(), 1, MAX_PROBES_IN_ROW));
    alerts.bell = flag_of(root, "alert_bell");
    alerts.desktop = flag_of(root, "alert_desktop");
    alerts.command = command_of(root);
    if (const Json* limit = member(root, "alert_timeout_s");
        limit && limit->is_number_unsigned() && limit->get<std::uint64_t>() >= 1)
        alerts.timeout_s =
            std::min<std::uint64_t>(limit->get<std::uint64_t>(), MAX_ALERT_TIMEOUT_S);
    return alerts;
}

// A count of rows within its range; anything else, or no key, is the default.
std::uint64_t log_keep_rows_of(const Json& root) {
    const Json* value = member(root, "log_keep_rows");
    if (value == nullptr || !value->is_number_unsigned()) return DEFAULT_LOG_KEEP_ROWS;
    return std::clamp<std::uint64_t>(value->get<std::uint64_t>(), MIN_LOG_KEEP_ROWS,
                                     MAX_LOG_KEEP_ROWS);
}

int history_days_of(const Json& root) {
    const Json* value = member(root, "history_days");
    if (value == nullptr || !value->is_number_unsigned()) return DEFAULT_HISTORY_DAYS;
    return static_cast<int>(
        std::clamp<std::uint64_t>(value->get<std::uint64_t>(), MIN_HISTORY_DAYS, MAX_HISTORY_DAYS));
}

// A path of some text; an empty one, one with a NUL byte, which no system takes in a path, or
// anything but a text writes no file.
std::optional<std::string> metrics_file_of(const Json& root) {
    const Json* value = member(root, "metrics_file");
    if (value == nullptr || !value->is_string()) return std::nullopt;
    std::string path = value->get<std::string>();
    if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    return path;
}

// An address the endpoint can listen on, kept as written; anything else opens no port, which
// is the safe reading of a value that says nothing clear.
std::optional<std::string> metrics_listen_of(const Json& root) {
    const Json* value = member(root, "metrics_listen");
    if (value == nullptr || !value->is_string()) return std::nullopt;
    std::string text = value->get<std::string>();
    if (!parse_listen_address(text)) return std::nullopt;
    return text;
}

std::optional<HostConfig> strict_host(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const Json* name = member(value, "name");
    const Json* interval = member(value, "interval_m");
    const Json* group = member(value, "group");
    const Json* alias = member(value, "alias");
    if (!name || !name->is_string() || !interval || !group || !group->is_string())
        return std::nullopt;
    auto interval_m = as_u64(*interval);
    if (!interval_m) return std::nullopt;
    HostConfig host{name->get<std::string>(), *interval_m, group->get<std::string>(), std::nullopt};
    if (alias) {
        if (alias->is_string())
            host.alias = alias->get<std::string>();
        else if (!alias->is_null())
            return std::nullopt;
    }
    host.mute = flag_of(value, "mute");
    return host;
}

// The view as far as the file gives it: a member missing or of another kind keeps its default,
// and a view never makes the rest of the file unreadable.
ViewSettings read_view(const Json& root) {
    ViewSettings view;
    const Json* object = member(root, "view");
    if (!object || !object->is_object()) return view;
    auto text = [&](const char* key) -> std::optional<std::string> {
        const Json* value = member(*object, key);
        if (value && value->is_string()) return value->get<std::string>();
        return std::nullopt;
    };
    auto flag = [&](const char* key) {
        const Json* value = member(*object, key);
        return value && value->is_boolean() && value->get<bool>();
    };
    view.theme = text("theme").value_or("");
    if (auto word = text("sort")) view.sort = sort_from_word(*word).value_or(SortMode::Off);
    view.grouped = flag("grouped");
    view.group_filter = text("group_filter");
    view.down_box = flag("down_box");
    if (auto word = text("history_range"))
        view.history_range = range_from_word(*word).value_or(HistoryRange::Last24h);
    return view;
}

std::optional<Config> strict_config(const Parsed& parsed) {
    const Json& root = parsed.value;
    if (parsed.duplicate_key || !root.is_object()) return std::nullopt;
    const Json* hosts = member(root, "hosts");
    const Json* timeout = member(root, "timeout_ms");
    const Json* width = member(root, "graph_width");
    if (!hosts || !hosts->is_array() || !timeout || !width) return std::nullopt;
    Config config;
    auto timeout_ms = as_u64(*timeout);
    auto graph_width = as_u64(*width);
    if (!timeout_ms || !graph_width) return std::nullopt;
    config.timeout_ms = *timeout_ms;
    config.graph_width = *graph_width;
    config.check_updates = check_updates_of(root);
    config.mouse = mouse_of(root);
    // Optional, as "colors" below: a file without it has the default.
    if (const Json* parallel = member(root, "parallel")) {
        auto slots = parallel_of(*parallel);
        if (!slots) return std::nullopt;
        config.parallel = *slots;
    }
    config.echoes = echoes_of(root);
    config.alerts = alerts_of(root);
    config.log_keep_rows = log_keep_rows_of(root);
    config.history_days = history_days_of(root);
    config.metrics_file = metrics_file_of(root);
    config.metrics_listen = metrics_listen_of(root);
    // Optional: files from before the key have none, and one saved with "auto" leaves it out.
    if (const Json* colors = member(root, "colors")) {
        if (!colors->is_string()) return std::nullopt;
        config.colors = colors->get<std::string>();
    }
    for (const Json& element : *hosts) {
        auto host = strict_host(element);
        if (!host) return std::nullopt;
        config.hosts.push_back(std::move(*host));
    }
    config.view = read_view(root);
    return config;
}

std::uint64_t lenient_interval(const Json& object) {
    if (const Json* minutes = member(object, "interval_m")) {
        if (auto value = as_u64(*minutes)) return *value;
    }
    if (const Json* seconds = member(object, "interval_s")) {
        if (auto value = as_u64(*seconds)) return *value / 60;
    }
    return DEFAULT_INTERVAL_M;
}

HostConfig lenient_host(const Json& object) {
    const Json* name = member(object, "name");
    const Json* group = member(object, "group");
    const Json* alias = member(object, "alias");
    HostConfig host = new_host_config(
        name && name->is_string() ? name->get<std::string>() : std::string(),
        lenient_interval(object),
        group && group->is_string() ? group->get<std::string>() : std::string(DEFAULT_GROUP),
        alias && alias->is_string() ? std::optional(alias->get<std::string>()) : std::nullopt);
    host.mute = flag_of(object, "mute");
    return host;
}

Config lenient_config(const Json& root) {
    Config config;
    config.timeout_ms = DEFAULT_TIMEOUT_MS;
    config.graph_width = DEFAULT_GRAPH_WIDTH;
    if (!root.is_object()) return config;
    if (const Json* hosts = member(root, "hosts"); hosts && hosts->is_array()) {
        for (const Json& element : *hosts) {
            if (element.is_string())
                config.hosts.push_back(new_host_config(element.get<std::string>(),
                                                       DEFAULT_INTERVAL_M,
                                                       std::string(DEFAULT_GROUP), std::nullopt));
            else if (element.is_object())
                config.hosts.push_back(lenient_host(element));
        }
    }
    if (const Json* timeout = member(root, "timeout_ms"))
        config.timeout_ms = as_u64(*timeout).value_or(DEFAULT_TIMEOUT_MS);
    if (const Json* width = member(root, "graph_width"))
        config.graph_width = as_u64(*width).value_or(DEFAULT_GRAPH_WIDTH);
    if (const Json* parallel = member(root, "parallel"))
        config.parallel = parallel_of(*parallel).value_or(DEFAULT_PARALLEL);
    config.check_updates = check_updates_of(root);
    config.mouse = mouse_of(root);
    config.echoes = echoes_of(root);
    config.alerts = alerts_of(root);
    config.log_keep_rows = log_keep_rows_of(root);
    config.history_days = history_days_of(root);
    config.metrics_file = metrics_file_of(root);
    config.metrics_listen = metrics_listen_of(root);
    config.view = read_view(root);
    if (const Json* colors = member(root, "colors"); colors && colors->is_string())
        config.colors = colors->get<std::string>();
    return config;
}

Config first_of_each_name(Config config) {
    std::unordered_set<std::string_view> seen;
    seen.reserve(config.hosts.size());
    std::vector<HostConfig> unique;
    // Reserved whole, so that the names `seen` looks at never move.
    unique.reserve(config.hosts.size());
    for (auto& host : config.hosts) {
        if (seen.contains(host.name)) continue;
        unique.push_back(std::move(host));
        seen.insert(unique.back().name);
    }
    config.hosts = std::move(unique);
    return config;
}

// "line L, column C" of a byte offset, both counted from 1; columns count bytes, as the JSON
// reader's own messages do.
std::string position_text(std::string_view text, std::size_t offset) {
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - line_start + 1);
}

// The reader's own description of where and why the text is not JSON, without its library
// prefix ("[json.exception.parse_error.101] parse error at ").
std::string syntax_error(std::string_view text) {
    try {
        const Json ignored = Json::parse(text.begin(), text.end());
        (void)ignored;
    } catch (const Json::parse_error& error) {
        std::string what = error.what();
        for (std::string_view prefix :
             {std::string_view("parse error at "), std::string_view("parse error: ")}) {
            if (auto at = what.find(prefix); at != std::string::npos) {
                what.erase(0, at + prefix.size());
                break;
            }
        }
        if (!what.starts_with("line")) what = position_text(text, error.byte - 1) + ": " + what;
        return what;
    } catch (const std::exception& error) {
        return error.what();
    }
    return "not valid JSON";
}

}  // namespace

platform::Result<Config> read_config_text(std::string_view text) {
    // Older Notepad starts every UTF-8 file with a byte-order mark; what follows it is read as
    // usual, and the next save writes the file without one.
    if (text.starts_with(UTF8_BOM)) text.remove_prefix(UTF8_BOM.size());
    // The JSON reader takes a NUL byte for the end of its input, so that "{...}\0garbage"
    // would pass; JSON has no place for one outside an escape.
    if (auto nul = text.find('\0'); nul != std::string_view::npos)
        return platform::fail(position_text(text, nul) + ": a NUL byte");
    if (auto bad = first_invalid_utf8(text); bad < text.size())
        return platform::fail(position_text(text, bad) + ": not UTF-8 text");
    auto parsed = parse_json(text);
    if (!parsed) return platform::fail(syntax_error(text));
    if (auto config = strict_config(*parsed)) return first_of_each_name(std::move(*config));
    return first_of_each_name(lenient_config(parsed->value));
}

Config parse_config(std::string_view text) {
    auto read = read_config_text(text);
    return read ? std::move(*read) : default_config();
}

}  // namespace hostlark
