#include <cstdint>
#include <cstdio>
#include <string>

#include "model/defaults.h"
#include "storage/config.h"
#include "storage/view_names.h"

namespace hostlark {
namespace {

// Only what JSON requires is escaped; everything else, non-ASCII and DEL included, stays raw.
void append_json_string(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    out.push_back('"');
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out.push_back(HEX[byte >> 4]);
                    out.push_back(HEX[byte & 0x0F]);
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}

void append_member(std::string& out, std::string_view indent, std::string_view key) {
    out += indent;
    append_json_string(out, key);
    out += ": ";
}

// A limit as JSON writes a number: whole ones without a fraction, others with the digits that
// read back as the same value.
std::string number_text(double value) {
    if (value == static_cast<double>(static_cast<std::int64_t>(value)))
        return std::to_string(static_cast<std::int64_t>(value));
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Each alert setting only when it is not its default, so that a file from before them saves
// back unchanged.
void append_alerts(std::string& out, const AlertSettings& alerts) {
    const AlertSettings defaults;
    auto member = [&](std::string_view key, const std::string& value) {
        out += ",\n";
        append_member(out, "  ", key);
        out += value;
    };
    if (alerts.down_after != defaults.down_after)
        member("down_after", std::to_string(alerts.down_after));
    if (alerts.up_after != defaults.up_after) member("up_after", std::to_string(alerts.up_after));
    if (alerts.retry_s) member("retry_s", std::to_string(*alerts.retry_s));
    if (alerts.degraded_ms) member("degraded_ms", number_text(*alerts.degraded_ms));
    if (alerts.degraded_loss_pct)
        member("degraded_loss_pct", number_text(*alerts.degraded_loss_pct));
    if (alerts.flap_changes != defaults.flap_changes)
        member("flap_changes", std::to_string(alerts.flap_changes));
    if (alerts.bell) member("alert_bell", "true");
    if (alerts.desktop) member("alert_desktop", "true");
    if (!alerts.command.empty()) {
        std::string list = "[";
        for (std::size_t i = 0; i < alerts.command.size(); ++i) {
            if (i > 0) list += ", ";
            append_json_string(list, alerts.command[i]);
        }
        member("alert_command", list + "]");
    }
    if (alerts.timeout_s != defaults.timeout_s)
        member("alert_timeout_s", std::to_string(alerts.timeout_s));
}

}  // namespace

std::string config_json(const Config& config) {
    std::string out = "{\n";
    append_member(out, "  ", "hosts");
    if (config.hosts.empty()) {
        out += "[]";
    } else {
        out += "[\n";
        for (std::size_t i = 0; i < config.hosts.size(); ++i) {
            const HostConfig& host = config.hosts[i];
            out += "    {\n";
            append_member(out, "      ", "name");
            append_json_string(out, host.name);
            out += ",\n";
            append_member(out, "      ", "interval_m");
            out += std::to_string(host.interval_m);
            out += ",\n";
            append_member(out, "      ", "group");
            append_json_string(out, host.group);
            if (host.alias) {
                out += ",\n";
                append_member(out, "      ", "alias");
                append_json_string(out, *host.alias);
            }
            if (host.mute) {
                out += ",\n";
                append_member(out, "      ", "mute");
                out += "true";
            }
            out += "\n    }";
            if (i + 1 < config.hosts.size()) out += ",";
            out += "\n";
        }
        out += "  ]";
    }
    out += ",\n";
    append_member(out, "  ", "timeout_ms");
    out += std::to_string(config.timeout_ms);
    out += ",\n";
    append_member(out, "  ", "graph_width");
    out += std::to_string(config.graph_width);
    // Left out at the default, so that a file from before the key saves back unchanged.
    if (config.parallel != DEFAULT_PARALLEL) {
        out += ",\n";
        append_member(out, "  ", "parallel");
        out += std::to_string(config.parallel);
    }
    // Left out at one echo, so that a file from before the key saves back unchanged.
    if (config.echoes != DEFAULT_ECHOES) {
        out += ",\n";
        append_member(out, "  ", "echoes");
        out += std::to_string(config.echoes);
    }
    // Left out while on, so that a file from before the setting saves back unchanged.
    if (!config.check_updates) {
        out += ",\n";
        append_member(out, "  ", "check_updates");
        out += "false";
    }
    // Left out when automatic, so that a file from before the key is written as it was read.
    if (config.colors != DEFAULT_COLORS) {
        out += ",\n";
        append_member(out, "  ", "colors");
        append_json_string(out, config.colors);
    }
    // Written only to turn mouse reports off, as the user does.
    if (!config.mouse) {
        out += ",\n";
        append_member(out, "  ", "mouse");
        out += "false";
    }
    append_alerts(out, config.alerts);
    if (config.log_keep_rows != DEFAULT_LOG_KEEP_ROWS) {
        out += ",\n";
        append_member(out, "  ", "log_keep_rows");
        out += std::to_string(config.log_keep_rows);
    }
    if (config.history_days != DEFAULT_HISTORY_DAYS) {
        out += ",\n";
        append_member(out, "  ", "history_days");
        out += std::to_string(config.history_days);
    }
    // Written only when set, so that a file from before the keys saves back unchanged.
    if (config.metrics_file) {
        out += ",\n";
        append_member(out, "  ", "metrics_file");
        append_json_string(out, *config.metrics_file);
    }
    if (config.metrics_listen) {
        out += ",\n";
        append_member(out, "  ", "metrics_listen");
        append_json_string(out, *config.metrics_listen);
    }
    // Only a view that is not the first start's is written: a file that never had one saves
    // as it always did.
    if (config.view != ViewSettings{}) {
        const ViewSettings& view = config.view;
        out += ",\n";
        append_member(out, "  ", "view");
        out += "{\n";
        append_member(out, "    ", "theme");
        append_json_string(out, view.theme);
        out += ",\n";
        append_member(out, "    ", "sort");
        append_json_string(out, sort_word(view.sort));
        out += ",\n";
        append_member(out, "    ", "grouped");
        out += view.grouped ? "true" : "false";
        out += ",\n";
        append_member(out, "    ", "group_filter");
        if (view.group_filter)
            append_json_string(out, *view.group_filter);
        else
            out += "null";
        out += ",\n";
        append_member(out, "    ", "down_box");
        out += view.down_box ? "true" : "false";
        out += ",\n";
        append_member(out, "    ", "history_range");
        append_json_string(out, range_word(view.history_range));
        out += "\n  }";
    }
    out += "\n}";
    return out;
}

}  // namespace hostlark
