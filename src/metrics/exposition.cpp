/*
 * Renders the monitor's state as text in the Prometheus exposition format. Label sets and counter
 * pointers are prepared once per host, then the families are written one after another, each with
 * its header followed by its samples. Counters, the histogram and the probe times come from
 * MetricsState, while the confirmed state and the jitter come from the HostState list. A value
 * that is not known is left out instead of being written as zero.
 */
#include "metrics/exposition.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "model/link_quality.h"
#include "model/version.h"
#include "model/view.h"
#include "text/utf8.h"

namespace hostlark::metrics {
namespace {

// The name serves both the header and the sample lines; the histogram adds its suffixes to it.
struct Family {
    const char* name;
    const char* type;
    const char* help;
};

constexpr Family BUILD_INFO = {"hostlark_build_info", "gauge",
                               "The version of hostlark that serves these metrics; always 1."};
constexpr Family HOST_UP = {
    "hostlark_host_up", "gauge",
    "1 while the host's probes confirm it up (degraded included), 0 while they confirm it "
    "down; a pending host, which no probe of this run has confirmed yet, has no sample."};
constexpr Family LAST_SUCCESS = {
    "hostlark_host_last_probe_success", "gauge",
    "1 when the newest probe was answered, 0 when not, whatever is confirmed; no sample "
    "before the first probe of this run."};
constexpr Family PROBES = {"hostlark_host_probes_total", "counter",
                           "Probes of the host since hostlark started."};
constexpr Family FAILURES = {"hostlark_host_probe_failures_total", "counter",
                             "Probes of the host since hostlark started that got no reply."};
constexpr Family ECHOES_SENT = {"hostlark_host_echoes_sent_total", "counter",
                                "Echo requests sent to the host since hostlark started."};
constexpr Family ECHOES_RECEIVED = {"hostlark_host_echoes_received_total", "counter",
                                    "Echo replies from the host since hostlark started."};
constexpr Family RTT = {"hostlark_host_rtt_seconds", "histogram",
                        "Round-trip times of the host's echo replies that gave a time, since "
                        "hostlark started."};
constexpr Family JITTER = {
    "hostlark_host_jitter_seconds", "gauge",
    "Mean difference of consecutive replies' round-trip times within a probe, over the newest "
    "probes the history graph shows; no sample while unknown (it takes probes of two echoes "
    "or more)."};
constexpr Family LAST_PROBE = {"hostlark_host_last_probe_timestamp_seconds", "gauge",
                               "When the host's newest probe outcome of this run came in, in "
                               "seconds since the Unix epoch; no sample before the first."};

// Only the help text is escaped; name and type go out as they stand and must already be valid in
// the format.
void append_family_header(std::string& out, const Family& family) {
    out += "# HELP ";
    out += family.name;
    out += ' ';
    out += escape_help(family.help);
    out += "\n# TYPE ";
    out += family.name;
    out += ' ';
    out += family.type;
    out += '\n';
}

// One sample line: `labels` is the inside of the braces, without them.
void append_sample(std::string& out, std::string_view name, std::string_view labels,
                   std::string_view value) {
    // Nothing is escaped here: label values must have gone through append_label, and the value
    // must already be formatted.
    out += name;
    out += '{';
    out += labels;
    out += "} ";
    out += value;
    out += '\n';
}

// Writes no comma, so a caller with several labels puts the separators in itself.
void append_label(std::string& out, std::string_view name, std::string_view value) {
    out += name;
    out += "=\"";
    out += escape_label_value(value);
    out += '"';
}

// The same string is used in every per-host family, so a host's series can be joined on equal
// labels. It has no trailing comma; the histogram's "le" label brings its own.
std::string host_labels(const HostState& host) {
    std::string labels;
    append_label(labels, "host", host.name);
    labels += ',';
    append_label(labels, "group", effective_group(host));
    labels += ',';
    append_label(labels, "display_name", host_label(host));
    return labels;
}

// A host's counters, or zeros for a host no probe of this run has reached.
const HostCounters& counters_of(const MetricsState& state, const HostState& host) {
    // Static because a reference to it is returned, and render_exposition keeps the address while
    // it writes.
    static const HostCounters none;
    auto it = state.hosts.find(host.name);
    return it == state.hosts.end() ? none : it->second;
}

// An empty result means "no sample", which differs from 0: a pending host must not look like one
// that is down.
std::optional<double> confirmed_up(const HostState& host) {
    switch (host.alert.confirmed) {
        case Confirmed::Up:
        case Confirmed::Degraded:
            return 1;
        case Confirmed::Down:
            return 0;
        case Confirmed::Pending:
            break;
    }
    return std::nullopt;
}

}  // namespace

// Repairs the UTF-8 first and escapes after, since the text format is UTF-8. A backslash, a quote
// or a line break left bare would end or garble the label: the value a"b comes out as a\"b, and a
// line break as the two characters \n.
std::string escape_label_value(std::string_view value) {
    const std::string valid = to_valid_utf8(value);
    std::string out;
    out.reserve(valid.size());
    for (char c : valid) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

// Quotes stay as they are, because help text is not quoted in the format; only the backslash and
// the line break have to be escaped there.
std::string escape_help(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out.push_back(c);
    }
    return out;
}

// The format spells the special values NaN, +Inf and -Inf, which to_chars would write differently.
// Of the others, 3.0 gives "3" and 0.25 gives "0.25".
std::string sample_value_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    // The longest shortest-form double takes 24 characters, so to_chars cannot run out of room and
    // its error code is not looked at.
    char text[32];
    // Whole numbers as integers ("1700000000", not "1.7e+09") while an integer holds them
    // exactly, the rest in the shortest form that reads back the same.
    if (std::abs(value) < 9007199254740992.0 && value == std::trunc(value)) {
        // The bound tested above is 2^53, well inside the integer's range, so the cast cannot
        // overflow. Negative zero takes this way too and comes out as "0".
        const auto end = std::to_chars(text, text + sizeof text, static_cast<std::int64_t>(value));
        return std::string(text, end.ptr);
    }
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general);
    return std::string(text, end.ptr);
}

// `labels` and `counters` run parallel to host_states. The counters are pointers into `state`, so
// it must not change while this runs. Without hosts, the headers and the build line are still
// written.
std::string render_exposition(const MetricsState& state, const std::vector<HostState>& host_states,
                              std::uint64_t graph_width) {
    const std::size_t n = host_states.size();
    std::vector<std::string> labels;
    std::vector<const HostCounters*> counters;
    labels.reserve(n);
    counters.reserve(n);
    for (const HostState& host : host_states) {
        labels.push_back(host_labels(host));
        counters.push_back(&counters_of(state, host));
    }
    std::string out;
    // About what a host's lines take, so that a long list is not copied as it grows.
    out.reserve(1024 + n * 2600);

    append_family_header(out, BUILD_INFO);
    std::string version_label;
    append_label(version_label, "version", CURRENT_VERSION);
    append_sample(out, BUILD_INFO.name, version_label, "1");

    // Each family's samples together, as the format requires: a pass over the hosts for each.
    append_family_header(out, HOST_UP);
    for (std::size_t i = 0; i < n; ++i)
        if (auto up = confirmed_up(host_states[i]))
            append_sample(out, HOST_UP.name, labels[i], *up > 0 ? "1" : "0");

    append_family_header(out, LAST_SUCCESS);
    // A host missing from state.hosts has the shared zero counters, so it fails this test and gets
    // no sample.
    for (std::size_t i = 0; i < n; ++i)
        if (counters[i]->probes > 0)
            append_sample(out, LAST_SUCCESS.name, labels[i], counters[i]->last_success ? "1" : "0");

    // Unlike the gauges above, a counter is written for hosts not probed yet as well, starting at
    // 0. The member pointer picks which count is read.
    auto counter_family = [&](const Family& family, std::uint64_t HostCounters::*member) {
        append_family_header(out, family);
        for (std::size_t i = 0; i < n; ++i)
            append_sample(out, family.name, labels[i], std::to_string(counters[i]->*member));
    };
    counter_family(PROBES, &HostCounters::probes);
    counter_family(FAILURES, &HostCounters::failures);
    counter_family(ECHOES_SENT, &HostCounters::echoes_sent);
    counter_family(ECHOES_RECEIVED, &HostCounters::echoes_received);

    append_family_header(out, RTT);
    const std::string bucket_name = std::string(RTT.name) + "_bucket";
    const std::string sum_name = std::string(RTT.name) + "_sum";
    const std::string count_name = std::string(RTT.name) + "_count";
    // The bounds are the same for every host, so their label text is made once, leading comma
    // included, ready to follow a host's labels.
    std::vector<std::string> bounds;
    for (double bound : RTT_BUCKET_BOUNDS_S)
        bounds.push_back(",le=\"" + sample_value_text(bound) + "\"");
    for (std::size_t i = 0; i < n; ++i) {
        const RttHistogram& rtt = counters[i]->rtt;
        // in_bucket holds each bucket's own count, but the format wants running totals: own counts
        // of 2, 3 and 1 are written as 2, 5 and 6. The total starts again at 0 for the next host.
        std::uint64_t at_most = 0;
        std::string bucket_labels;
        for (std::size_t b = 0; b < bounds.size(); ++b) {
            at_most += rtt.in_bucket[b];
            bucket_labels = labels[i];
            bucket_labels += bounds[b];
            append_sample(out, bucket_name, bucket_labels, std::to_string(at_most));
        }
        // Replies above the last bound show up only here: with a running total of 6 and a count of
        // 7, one reply was slower. The +Inf bucket and _count must be equal, so both are written
        // from rtt.count.
        append_sample(out, bucket_name, labels[i] + ",le=\"+Inf\"", std::to_string(rtt.count));
        append_sample(out, sum_name, labels[i], sample_value_text(rtt.sum_s));
        append_sample(out, count_name, labels[i], std::to_string(rtt.count));
    }

    append_family_header(out, JITTER);
    // The jitter covers a window that follows the graph's width, not the whole run as the counters
    // do, so another width can change the figure.
    const std::size_t window = figure_window(graph_width);
    for (std::size_t i = 0; i < n; ++i) {
        // Figures are in milliseconds and the metric in seconds: 2.5 is written as 0.0025.
        const LinkFigures figures = link_figures(newest_probes(host_states[i], window));
        if (figures.jitter_ms)
            append_sample(out, JITTER.name, labels[i],
                          sample_value_text(*figures.jitter_ms / 1000));
    }

    // Without the test for probes, a host not probed yet would be given the zero counters' time as
    // if it were a real one.
    append_family_header(out, LAST_PROBE);
    for (std::size_t i = 0; i < n; ++i)
        if (counters[i]->probes > 0)
            append_sample(out, LAST_PROBE.name, labels[i],
                          std::to_string(counters[i]->last_probe_s));
    return out;
}

}  // namespace hostlark::metrics
