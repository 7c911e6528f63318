#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "metrics/exposition.h"
#include "metrics/metrics_fixture.h"
#include "support/test_support.h"

namespace hostlark::metrics {
namespace {

namespace fs = std::filesystem;
using testing::host_state;
using testing::outcome;

// promtool as scripts/setup unpacks it into build-tools/, or from PATH: a machine without it
// fails the test instead of passing it unchecked.
std::optional<fs::path> find_promtool() {
    std::error_code error;
    const fs::path unpacked = fs::path(HOSTLARK_SOURCE_DIR) / "build-tools" / "promtool";
    if (fs::is_regular_file(unpacked, error)) return unpacked;
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string_view rest(path);
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const fs::path candidate = fs::path(std::string(rest.substr(0, colon))) / "promtool";
        if (fs::is_regular_file(candidate, error)) return candidate;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

struct Checked {
    int status = -1;
    std::string output;
};

// `promtool check metrics` reads the exposition on its standard input; it fails on what the
// parser refuses and on what its linter finds (a counter without _total, a unit misused).
Checked promtool_check(const fs::path& promtool, const std::string& text) {
    hostlark::testing::TempDir dir;
    const fs::path input = dir / "metrics.prom";
    hostlark::testing::write_file(input, text);
    const std::string command =
        "'" + promtool.string() + "' check metrics < '" + input.string() + "' 2>&1";
    Checked checked;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return checked;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        checked.output.append(buffer, n);
    const int status = ::pclose(pipe);
    checked.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return checked;
}

// Hosts whose names, groups and aliases hold everything a label value may: the characters the
// format escapes, the ones it does not, other scripts and bytes that are no UTF-8; probed in
// every way the families show (several echoes for jitter, down, pending, degraded).
TEST(Promtool, AcceptsTheExpositionOfHostileNamesWithoutALintFinding) {
    const auto promtool = find_promtool();
    ASSERT_TRUE(promtool) << "no promtool in build-tools/ or on PATH: scripts/setup unpacks it";

    const std::vector<std::string> hostile = {
        "quote\"d",
        "back\\slash\\",
        "line\nbreak\n",
        "carriage\rreturn",
        "tab\there",
        std::string("nul\0byte", 8),
        "controls \x01\x1F\x7F",
        "\\n\\\"",
        "}{,=\"#",
        "# HELP not a comment",
        "caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x9A\x80 \xD0\xBF\xD0\xB8\xD0\xBD\xD0\xB3",
        "not\xFF utf\xC3-8",
        std::string(253, 'x'),
    };
    std::vector<HostState> hosts;
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        const Confirmed states[] = {Confirmed::Up, Confirmed::Down, Confirmed::Degraded,
                                    Confirmed::Pending};
        HostState h = host_state(
            hostile[i], hostile[(i + 1) % hostile.size()],
            i % 2 ? std::optional(hostile[(i + 2) % hostile.size()]) : std::nullopt, states[i % 4]);
        h.history = {3};
        h.probes = {ProbeSample{true, 3, 3, 3, 1.5}};
        hosts.push_back(std::move(h));
    }
    hosts.push_back(host_state("", "", std::string()));
    MetricsState state;
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        record_outcome(state, hosts, outcome(hostile[i], true, {0.5, 3, 20000}, 3), 1'700'000'000);
        if (i % 3 == 0)
            record_outcome(state, hosts, outcome(hostile[i], false, {}, 3), 1'700'000'060);
    }

    const std::string text = render_exposition(state, hosts, 20);
    const Checked checked = promtool_check(*promtool, text);
    EXPECT_EQ(checked.status, 0) << checked.output << "\n" << text;
    EXPECT_EQ(checked.output, "") << text;
}

// The check can fail: a broken exposition is refused, so that the test above proves something.
TEST(Promtool, RefusesWhatTheFormatForbids) {
    const auto promtool = find_promtool();
    ASSERT_TRUE(promtool) << "no promtool in build-tools/ or on PATH: scripts/setup unpacks it";
    const std::string unescaped_quote = "# TYPE x gauge\nx{host=\"a\"b\"} 1\n";
    EXPECT_NE(promtool_check(*promtool, unescaped_quote).status, 0);
    const std::string counter_without_total =
        "# HELP x_seconds A.\n# TYPE x_seconds counter\nx_seconds 1\n";
    EXPECT_NE(promtool_check(*promtool, counter_without_total).status, 0);
}

}  // namespace
}  // namespace hostlark::metrics
