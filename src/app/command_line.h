#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "model/version.h"
#include "report/plugin_check.h"
#include "term/color_depth.h"

namespace hostlark {

// The screen: the interactive program.
struct ScreenMode {
    friend bool operator==(const ScreenMode&, const ScreenMode&) = default;
};

enum class ReportFormat { Text, Json, Csv };

// The most probes per host --count takes: a look, not a run.
inline constexpr std::uint32_t MAX_REPORT_COUNT = 100;

// --report: probe the hosts (of one group) `count` times and print what came of it.
struct ReportMode {
    std::uint32_t count = 1;
    ReportFormat format = ReportFormat::Text;
    // Matched as the table's group filter is, against the effective group.
    std::optional<std::string> group;
    friend bool operator==(const ReportMode&, const ReportMode&) = default;
};

// --summary: what the log and the roll-ups tell of the hosts (of one group) over the period up
// to now; no probe.
struct SummaryMode {
    // None: DEFAULT_SINCE, or the history the configuration keeps when that is shorter.
    std::optional<std::chrono::seconds> since;
    ReportFormat format = ReportFormat::Text;
    std::optional<std::string> group;
    friend bool operator==(const SummaryMode&, const SummaryMode&) = default;
};

// --check HOST: one host as a monitoring plugin.
struct CheckMode {
    std::string host;
    std::uint32_t count = 1;
    report::Thresholds warning = report::DEFAULT_WARNING;
    report::Thresholds critical = report::DEFAULT_CRITICAL;
    friend bool operator==(const CheckMode&, const CheckMode&) = default;
};

// --headless: the monitor without a terminal, until it is asked to stop.
struct HeadlessMode {
    friend bool operator==(const HeadlessMode&, const HeadlessMode&) = default;
};

using RunMode = std::variant<ScreenMode, ReportMode, SummaryMode, CheckMode, HeadlessMode>;

// What a run was asked for. Paths are the UTF-8 text given, not yet made absolute.
struct RunOptions {
    std::optional<std::string> data_dir;
    std::optional<std::string> config_file;
    // False with --no-update-check.
    bool update_check = true;
    // Nothing when --colors was not given or was "auto": the configuration or the terminal
    // then decides.
    std::optional<term::ColorDepth> colors;
    RunMode mode = ScreenMode{};
    friend bool operator==(const RunOptions&, const RunOptions&) = default;
};

struct ShowHelp {
    friend bool operator==(const ShowHelp&, const ShowHelp&) = default;
};
struct ShowVersion {
    friend bool operator==(const ShowVersion&, const ShowVersion&) = default;
};
// A command line the program cannot run with; `text` is the line that says why
// ("hostlark: unknown option '--bogus'").
struct UsageError {
    std::string text;
    // The command line asks for --check: a plugin reports even this as its UNKNOWN state.
    bool plugin = false;
    friend bool operator==(const UsageError&, const UsageError&) = default;
};

using CommandLine = std::variant<RunOptions, ShowHelp, ShowVersion, UsageError>;

// Reads the arguments after the program's name, left to right, as getopt_long does without
// its abbreviations: "--name VALUE" or "--name=VALUE", short options alone or grouped ("-hV"),
// a short one's value the rest of its argument or the next one ("-w200,20", "-w 200,20"),
// "--" before arguments that are not options. The first argument that settles the outcome
// (help, version or an error) ends the reading; a later option given again replaces the
// earlier one. The options of --report, --summary and --check need their mode.
CommandLine parse_command_line(std::span<const std::string> arguments);

// The --help text: what the program is, every option, and where the data lives without
// --data-dir (`default_data_dir`, as UTF-8).
std::string help_text(std::string_view default_data_dir);
// "hostlark <version>" and a line break.
std::string version_text(std::string_view version = CURRENT_VERSION);
// What follows a usage error's own line.
inline constexpr std::string_view USAGE_HINT = "try 'hostlark --help'";

}  // namespace hostlark
