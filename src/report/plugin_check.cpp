/*
 * Judges one host's report against warning and critical limits and writes the verdict as a
 * monitoring plugin's single line: status text, then performance data after a "|". check_line
 * takes its status from check_status, and both take the round-trip time from check_rtt, so the
 * verdict and the printed figure agree. unknown_line gives the same kind of line from a reason
 * alone.
 */
#include "report/plugin_check.h"

#include <cmath>

#include "report/numbers.h"
#include "report/printable.h"
#include "text/number.h"
#include "text/utf8.h"

namespace hostlark::report {
namespace {

constexpr std::string_view SERVICE = "PING";
// Performance data keeps the precision of the JSON report; the status text is for people.
constexpr int PERF_DECIMALS = MACHINE_DECIMALS;

std::optional<double> limit(std::string_view text) {
    auto value = parse_f64(text);
    // NaN has to go as well: no comparison with it is true, so such a limit would never trip.
    if (!value || !std::isfinite(*value) || *value < 0) return std::nullopt;
    return value;
}

// Whatever would end the status text early or break the line.
std::string status_text(std::string_view text) {
    std::string out;
    for (char c : printable(text)) {
        if (c == '|')
            append_utf8(out, 0xFFFD);
        else
            out += c;
    }
    return out;
}

// A value equal to the limit does not pass it, and neither does an unknown one.
bool passes(const std::optional<double>& value, double threshold) {
    return value && *value > threshold;
}

std::string perf_value(const std::optional<double>& value, std::string_view unit) {
    return value ? trimmed(*value, PERF_DECIMALS) + std::string(unit) : "U";
}

}  // namespace

std::optional<Thresholds> parse_thresholds(std::string_view text) {
    // Reads "100,20%" as 100 ms and 20 percent; the percent sign may be left out.
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::string_view loss_text = text.substr(comma + 1);
    if (loss_text.ends_with('%')) loss_text.remove_suffix(1);
    const auto rtt = limit(text.substr(0, comma));
    const auto loss = limit(loss_text);
    if (!rtt || !loss || *loss > 100) return std::nullopt;
    return Thresholds{*rtt, *loss};
}

std::string_view status_word(CheckStatus status) {
    switch (status) {
        case CheckStatus::Ok:
            return "OK";
        case CheckStatus::Warning:
            return "WARNING";
        case CheckStatus::Critical:
            return "CRITICAL";
        case CheckStatus::Unknown:
            return "UNKNOWN";
    }
    return "UNKNOWN";
}

// A host that is down has no round-trip time, which check_line shows as "no reply" and, in the
// performance data, "U".
std::optional<double> check_rtt(const HostReport& host) {
    return host.up ? host.median_ms : std::nullopt;
}

CheckStatus check_status(const HostReport& host, const Thresholds& warning,
                         const Thresholds& critical) {
    const auto rtt = check_rtt(host);
    // Critical is tested first, as a value beyond both limits would also pass as a warning. With
    // round-trip limits of 100 and 200 ms and no loss, 100 is Ok, 150 Warning and 250 Critical.
    if (!host.up || passes(rtt, critical.rtt_ms) || passes(host.loss_pct, critical.loss_pct))
        return CheckStatus::Critical;
    if (passes(rtt, warning.rtt_ms) || passes(host.loss_pct, warning.loss_pct))
        return CheckStatus::Warning;
    return CheckStatus::Ok;
}

std::string perf_label(std::string_view label) {
    std::string out = "'";
    for (char c : label) {
        out += c;
        // A quote inside the quoted label is doubled so that it does not end it: it's becomes
        // 'it''s'.
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

std::string check_line(const HostReport& host, const Thresholds& warning,
                       const Thresholds& critical) {
    const CheckStatus status = check_status(host, warning, critical);
    const auto rtt = check_rtt(host);
    std::string who = status_text(host.display_name);
    if (host.display_name != host.host) who += " (" + status_text(host.host) + ")";
    std::string line = std::string(SERVICE) + " " + std::string(status_word(status)) + " - " + who +
                       ": " + (rtt ? "rtt " + fixed(*rtt, 1) + " ms" : std::string("no reply"));
    if (host.loss_pct) line += ", loss " + trimmed(*host.loss_pct, 1) + "%";
    // Each figure reads label=value;warning;critical;minimum;maximum, as in
    // 'rtt'=12.3ms;100;200;0. A round-trip time has no maximum, so that field is left off, while
    // loss ends in 0;100.
    line += " | " + perf_label("rtt") + "=" + perf_value(rtt, "ms") + ";" +
            trimmed(warning.rtt_ms, PERF_DECIMALS) + ";" + trimmed(critical.rtt_ms, PERF_DECIMALS) +
            ";0";
    line += " " + perf_label("loss") + "=" + perf_value(host.loss_pct, "%") + ";" +
            trimmed(warning.loss_pct, PERF_DECIMALS) + ";" +
            trimmed(critical.loss_pct, PERF_DECIMALS) + ";0;100";
    return line + "\n";
}

std::string unknown_line(std::string_view reason) {
    return std::string(SERVICE) + " " + std::string(status_word(CheckStatus::Unknown)) + " - " +
           status_text(reason) + "\n";
}

}  // namespace hostlark::report
