#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "model/version.h"
#include "term/color_depth.h"

namespace hostlark {

// What a run was asked for. Paths are the UTF-8 text given, not yet made absolute.
struct RunOptions {
    std::optional<std::string> data_dir;
    std::optional<std::string> config_file;
    // False with --no-update-check.
    bool update_check = true;
    // Nothing when --colors was not given or was "auto": the configuration or the terminal
    // then decides.
    std::optional<term::ColorDepth> colors;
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
    friend bool operator==(const UsageError&, const UsageError&) = default;
};

using CommandLine = std::variant<RunOptions, ShowHelp, ShowVersion, UsageError>;

// Reads the arguments after the program's name, left to right, as getopt_long does without
// its abbreviations: "--name VALUE" or "--name=VALUE", short flags alone or grouped ("-hV"),
// "--" before arguments that are not options. The first argument that settles the outcome
// (help, version or an error) ends the reading; a later option given again replaces the
// earlier one.
CommandLine parse_command_line(std::span<const std::string> arguments);

// The --help text: what the program is, every option, and where the data lives without
// --data-dir (`default_data_dir`, as UTF-8).
std::string help_text(std::string_view default_data_dir);
// "hostlark <version>" and a line break.
std::string version_text(std::string_view version = CURRENT_VERSION);
// What follows a usage error's own line.
inline constexpr std::string_view USAGE_HINT = "try 'hostlark --help'";

}  // namespace hostlark
