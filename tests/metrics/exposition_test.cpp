/*
 * Checks the Prometheus text rendered for a list of hosts, along with the escaping and number
 * formatting it relies on. A test builds HostState values for what is confirmed and for recent
 * probe history, and feeds probe outcomes through record_outcome into a MetricsState, which holds
 * the counts, round-trip times and newest outcome. render_exposition then joins that state with
 * the current host list and a graph width. One test compares the entire text; the others pick out
 * the samples of one family with lines_starting. The three formatting functions are also tested
 * directly against tables of input and expected text.
 */
#include "metrics/exposition.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "metrics/metrics_fixture.h"
#include "model/version.h"

namespace hostlark::metrics {
namespace {

using testing::host_state;
using testing::outcome;

// Lines of `text` that start with `prefix`.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    // Lines come back without their line feed and in text order, so comparing the result also
    // checks the order of samples. A last line with no line feed still counts: find gives npos,
    // substr takes the rest, and the loop stops before npos + 1 could wrap start to 0. Callers end
    // the prefix with an opening brace, which leaves out the HELP and TYPE lines and longer family
    // names.
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        if (line.starts_with(prefix)) found.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return found;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again. The searched text must not be empty: it would match at every step and
    // the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// One host probed once with two echoes, one pending with an alias and a group of its own: the
// whole text, every family's HELP and TYPE and its samples in list order.
TEST(Exposition, ExactTextOfAProbedAndAPendingHost) {
    // The two hosts get their figures from different places. For web, the up sample comes from
    // Confirmed::Up and the jitter from the probe's 2.0 ms, printed as 0.002 seconds; the
    // counters, histogram and timestamp come from the outcome recorded below.
    HostState web = host_state("web", "", std::nullopt, Confirmed::Up);
    web.history = {11};
    web.probes = {ProbeSample{true, 11, 2, 2, 2.0}};
    const std::vector<HostState> hosts{web, host_state("db", "lan", "Database")};
    MetricsState state;
    // Replies of 10 and 12 ms show that bucket bounds are inclusive and counts cumulative: 0.01 s
    // falls in le="0.01", which reads 1, and 0.012 s first counts in le="0.02", so that bucket and
    // all later ones read 2. The sum is 0.022 s. The db host gets no outcome, so its counters and
    // buckets are present at 0 while its up, jitter and last-probe samples are absent.
    record_outcome(state, hosts, outcome("web", true, {10, 12}, 2), 1'700'000'000);

    // WEB, DB and VERSION stand for what the lines would repeat.
    std::string expected =
        R"(# HELP hostlark_build_info The version of hostlark that serves these metrics; always 1.
# TYPE hostlark_build_info gauge
hostlark_build_info{version="VERSION"} 1
# HELP hostlark_host_up 1 while the host's probes confirm it up (degraded included), 0 while they confirm it down; a pending host, which no probe of this run has confirmed yet, has no sample.
# TYPE hostlark_host_up gauge
hostlark_host_up{WEB} 1
# HELP hostlark_host_last_probe_success 1 when the newest probe was answered, 0 when not, whatever is confirmed; no sample before the first probe of this run.
# TYPE hostlark_host_last_probe_success gauge
hostlark_host_last_probe_success{WEB} 1
# HELP hostlark_host_probes_total Probes of the host since hostlark started.
# TYPE hostlark_host_probes_total counter
hostlark_host_probes_total{WEB} 1
hostlark_host_probes_total{DB} 0
# HELP hostlark_host_probe_failures_total Probes of the host since hostlark started that got no reply.
# TYPE hostlark_host_probe_failures_total counter
hostlark_host_probe_failures_total{WEB} 0
hostlark_host_probe_failures_total{DB} 0
# HELP hostlark_host_echoes_sent_total Echo requests sent to the host since hostlark started.
# TYPE hostlark_host_echoes_sent_total counter
hostlark_host_echoes_sent_total{WEB} 2
hostlark_host_echoes_sent_total{DB} 0
# HELP hostlark_host_echoes_received_total Echo replies from the host since hostlark started.
# TYPE hostlark_host_echoes_received_total counter
hostlark_host_echoes_received_total{WEB} 2
hostlark_host_echoes_received_total{DB} 0
# HELP hostlark_host_rtt_seconds Round-trip times of the host's echo replies that gave a time, since hostlark started.
# TYPE hostlark_host_rtt_seconds histogram
hostlark_host_rtt_seconds_bucket{WEB,le="0.0005"} 0
hostlark_host_rtt_seconds_bucket{WEB,le="0.001"} 0
hostlark_host_rtt_seconds_bucket{WEB,le="0.002"} 0
hostlark_host_rtt_seconds_bucket{WEB,le="0.005"} 0
hostlark_host_rtt_seconds_bucket{WEB,le="0.01"} 1
hostlark_host_rtt_seconds_bucket{WEB,le="0.02"} 2
hostlark_host_rtt_seconds_bucket{WEB,le="0.05"} 2
hostlark_host_rtt_seconds_bucket{WEB,le="0.1"} 2
hostlark_host_rtt_seconds_bucket{WEB,le="0.2"} 2
hostlark_host_rtt_seconds_bucket{WEB,le="0.5"} 2
hostlark_host_rtt_seconds_bucket{WEB,le="1"} 2
hostlark_host_rtt_seconds_bucket{WEB,le="2"} 2
hostlark_host_rtt_seconds_bucket{WEB,le="5"} 2
hostlark_host_rtt_seconds_bucket{WEB,le="10"} 2
hostlark_host_rtt_seconds_bucket{WEB,le="+Inf"} 2
hostlark_host_rtt_seconds_sum{WEB} 0.022
hostlark_host_rtt_seconds_count{WEB} 2
hostlark_host_rtt_seconds_bucket{DB,le="0.0005"} 0
hostlark_host_rtt_seconds_bucket{DB,le="0.001"} 0
hostlark_host_rtt_seconds_bucket{DB,le="0.002"} 0
hostlark_host_rtt_seconds_bucket{DB,le="0.005"} 0
hostlark_host_rtt_seconds_bucket{DB,le="0.01"} 0
hostlark_host_rtt_seconds_bucket{DB,le="0.02"} 0
hostlark_host_rtt_seconds_bucket{DB,le="0.05"} 0
hostlark_host_rtt_seconds_bucket{DB,le="0.1"} 0
hostlark_host_rtt_seconds_bucket{DB,le="0.2"} 0
hostlark_host_rtt_seconds_bucket{DB,le="0.5"} 0
hostlark_host_rtt_seconds_bucket{DB,le="1"} 0
hostlark_host_rtt_seconds_bucket{DB,le="2"} 0
hostlark_host_rtt_seconds_bucket{DB,le="5"} 0
hostlark_host_rtt_seconds_bucket{DB,le="10"} 0
hostlark_host_rtt_seconds_bucket{DB,le="+Inf"} 0
hostlark_host_rtt_seconds_sum{DB} 0
hostlark_host_rtt_seconds_count{DB} 0
# HELP hostlark_host_jitter_seconds Mean difference of consecutive replies' round-trip times within a probe, over the newest probes the history graph shows; no sample while unknown (it takes probes of two echoes or more).
# TYPE hostlark_host_jitter_seconds gauge
hostlark_host_jitter_seconds{WEB} 0.002
# HELP hostlark_host_last_probe_timestamp_seconds When the host's newest probe outcome of this run came in, in seconds since the Unix epoch; no sample before the first.
# TYPE hostlark_host_last_probe_timestamp_seconds gauge
hostlark_host_last_probe_timestamp_seconds{WEB} 1700000000
)";
    replace_all(expected, "WEB", R"(host="web",group="default",display_name="web")");
    replace_all(expected, "DB", R"(host="db",group="lan",display_name="Database")");
    replace_all(expected, "VERSION", CURRENT_VERSION);

    EXPECT_EQ(render_exposition(state, hosts, 20), expected);
}

TEST(Exposition, LabelValuesEscapeBackslashQuoteAndLineFeedOnly) {
    // The row with a backslash before the letter n guards the order of escaping: its backslash is
    // doubled and the n kept, whereas a real line feed becomes one backslash and an n. Escaping
    // line feeds first and backslashes in a second sweep would double the backslash just added.
    // The bad byte's literal is split in two because a hex escape takes in every hex digit that
    // follows, and the b of "byte" is one.
    const std::pair<std::string, std::string> cases[] = {
        {"plain.example", "plain.example"},
        {"back\\slash", "back\\\\slash"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"two\nlines", "two\\nlines"},
        {"\\n is not a line feed", "\\\\n is not a line feed"},
        {"\\\"\n", "\\\\\\\"\\n"},
        // The format escapes nothing else: carriage return, tab, braces and commas stay raw.
        {"cr\rtab\t{a=\"b\",c}", "cr\rtab\t{a=\\\"b\\\",c}"},
        {"caf\xC3\xA9 \xE2\x9C\x93", "caf\xC3\xA9 \xE2\x9C\x93"},
        // Not UTF-8: replaced, since the format is.
        {"bad\xFF"
         "byte",
         "bad\xEF\xBF\xBD"
         "byte"},
        {"", ""},
    };
    // PrintToString shows control characters as escapes, so a failure message stays readable for
    // the rows with line feeds and tabs.
    for (const auto& [value, escaped] : cases)
        EXPECT_EQ(escape_label_value(value), escaped) << ::testing::PrintToString(value);
}

TEST(Exposition, HelpEscapesBackslashAndLineFeed) {
    // Quotes stay raw here, unlike in label values, because help text is not enclosed in quotes.
    EXPECT_EQ(escape_help("a \\ b\nc \"d\""), "a \\\\ b\\nc \"d\"");
}

TEST(Exposition, SampleValuesReadBackAsTheSameNumber) {
    // 0.1 + 0.2 is not the double nearest to 0.3, so it needs all 17 digits to read back
    // unchanged, while 0.0005 must not grow extra digits. Comparing texts rather than numbers also
    // lets the NaN row work, since NaN never equals itself.
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {1, "1"},
        {0.0005, "0.0005"},
        {2.5, "2.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e-5, "1e-05"},
        {1'700'000'000, "1700000000"},
        {-3, "-3"},
        {1e300, "1e+300"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "+Inf"},
        {-std::numeric_limits<double>::infinity(), "-Inf"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(sample_value_text(value), text) << value;
}

// What each confirmed state gives for "up": degraded is up, pending has no sample at all.
TEST(Exposition, UpFollowsTheConfirmedStateAndPendingHasNoSample) {
    // The expected value is a list of lines, so an empty list for Pending demands that the sample
    // be absent, not 0.
    const std::pair<Confirmed, std::vector<std::string>> cases[] = {
        {Confirmed::Up, {"hostlark_host_up{host=\"h\",group=\"default\",display_name=\"h\"} 1"}},
        {Confirmed::Degraded,
         {"hostlark_host_up{host=\"h\",group=\"default\",display_name=\"h\"} 1"}},
        {Confirmed::Down, {"hostlark_host_up{host=\"h\",group=\"default\",display_name=\"h\"} 0"}},
        {Confirmed::Pending, {}},
    };
    for (const auto& [confirmed, up_lines] : cases) {
        // The metrics state is empty on purpose: the up sample has to come from the host's
        // confirmed state alone, with no outcome recorded.
        const std::string text =
            render_exposition(MetricsState{}, {host_state("h", "", std::nullopt, confirmed)}, 20);
        EXPECT_EQ(lines_starting(text, "hostlark_host_up{"), up_lines)
            << confirmed_label(confirmed);
    }
}

// The newest probe's success and time exist once a probe of this run came, whatever is
// confirmed: a host that fails fewer probes than a confirmation needs is still pending.
TEST(Exposition, LastProbeSamplesComeWithTheFirstOutcome) {
    // The list is const and the host starts out pending, so recording an outcome can change only
    // the metrics state.
    const std::vector<HostState> hosts{host_state("h")};
    MetricsState state;
    const std::string before = render_exposition(state, hosts, 20);
    EXPECT_TRUE(lines_starting(before, "hostlark_host_last_probe_success{").empty());
    EXPECT_TRUE(lines_starting(before, "hostlark_host_last_probe_timestamp_seconds{").empty());

    record_outcome(state, hosts, outcome("h", false), 1234);
    const std::string after = render_exposition(state, hosts, 20);
    const std::string labels = R"({host="h",group="default",display_name="h"})";
    EXPECT_EQ(lines_starting(after, "hostlark_host_last_probe_success{"),
              std::vector<std::string>{"hostlark_host_last_probe_success" + labels + " 0"});
    EXPECT_EQ(
        lines_starting(after, "hostlark_host_last_probe_timestamp_seconds{"),
        std::vector<std::string>{"hostlark_host_last_probe_timestamp_seconds" + labels + " 1234"});
    // One failed probe gives a success sample of 0 but confirms nothing, so there is still no up
    // sample.
    EXPECT_TRUE(lines_starting(after, "hostlark_host_up{").empty());
}

// Jitter over the probes the table's figures read: the newest graph_width / 2 of them, and
// none when no probe of two timed replies is among them.
TEST(Exposition, JitterIsTheTablesFigureAndAbsentWhenUnknown) {
    // Probes are listed oldest first, and only the oldest has a jitter figure. Width 6 reads the
    // newest 6 / 2 = 3 probes and reaches it; the two without a figure are left out of the mean,
    // giving 4 ms or 0.004 s rather than a third of that.
    HostState h = host_state("h", "", std::nullopt, Confirmed::Up);
    h.history = {5, 5, 5};
    h.probes = {ProbeSample{true, 5, 3, 3, 4.0}, ProbeSample{true, 5, 1, 1, std::nullopt},
                ProbeSample{true, 5, 1, 1, std::nullopt}};
    const std::string prefix = "hostlark_host_jitter_seconds{";
    EXPECT_EQ(
        lines_starting(render_exposition(MetricsState{}, {h}, 6), prefix),
        std::vector<std::string>{prefix + R"(host="h",group="default",display_name="h"} 0.004)"});
    // A graph of four columns reads the newest two probes, which have one echo each.
    EXPECT_TRUE(lines_starting(render_exposition(MetricsState{}, {h}, 4), prefix).empty());
}

// Labels come from the list as it is now: the effective group, the alias as display name; a
// host no longer listed is gone whatever counters remain, and a renamed one is a new series
// that starts from nothing.
TEST(Exposition, SeriesFollowTheHostListAsItIsNow) {
    // The counters end at 1 for kept and 2 for old-name, so a count carried over to the new name
    // would show up as 2 instead of 0.
    std::vector<HostState> hosts{host_state("kept", "", "Kept Host"), host_state("old-name", "g")};
    MetricsState state;
    record_outcome(state, hosts, outcome("kept", true, {1}), 1);
    record_outcome(state, hosts, outcome("old-name", true, {1}), 1);
    record_outcome(state, hosts, outcome("old-name", true, {1}), 2);

    // The order is swapped as well: new-name now comes first, and the samples below must follow
    // the list, not the order in which outcomes were recorded.
    hosts = {host_state("new-name", "g"), host_state("kept", "", "Kept Host")};
    const std::string text = render_exposition(state, hosts, 20);
    EXPECT_EQ(text.find("old-name"), std::string::npos) << text;
    EXPECT_EQ(
        lines_starting(text, "hostlark_host_probes_total{"),
        (std::vector<std::string>{
            R"(hostlark_host_probes_total{host="new-name",group="g",display_name="new-name"} 0)",
            R"(hostlark_host_probes_total{host="kept",group="default",display_name="Kept Host"} 1)"}));
    // With no hosts listed, not one host label may appear, even though the state has recorded
    // outcomes for two hosts.
    EXPECT_EQ(render_exposition(state, {}, 20).find("host=\""), std::string::npos);
}

}  // namespace
}  // namespace hostlark::metrics
