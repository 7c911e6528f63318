/*
 * Turns the arguments into one outcome (a run, the help, the version or a usage error) and builds
 * the help text from the same option table. Parsing has three stages: read_tokens splits the
 * arguments against the table, apply takes the tokens in order into a Given, and settle checks
 * that the options fit together and picks the mode. The first token that is an error or settles
 * the outcome ends the walk, so settle runs only when none did. Results are returned as values;
 * printing and exit codes are left to the caller.
 */
#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <vector>

#include "model/version.h"
#include "report/numbers.h"
#include "report/summary_period.h"
#include "term/color_depth.h"
#include "text/number.h"

namespace hostlark {
namespace {

// A new option needs a value here, a row in OPTIONS and a case in apply. The order carries no
// meaning, since lookups go by the names in the table.
enum class OptionId {
    Help,
    Version,
    DataDir,
    Config,
    NoUpdateCheck,
    Colors,
    Headless,
    Report,
    Count,
    Format,
    Group,
    Summary,
    Since,
    Check,
    Warning,
    Critical
};

// Where --help lists an option.
enum class Section { Screen, Reports };

// One row per option: the parser and the help text both read this table and nothing else.
struct OptionEntry {
    OptionId id;
    std::string_view long_name;
    char short_name;              // '\0': none
    // Also decides how the parser reads the option: a non-empty name makes it take the next
    // argument or the part after "=", so this is more than a help label.
    std::string_view value_name;  // empty: the option takes no value
    std::string_view help;
    Section section = Section::Screen;
};

// The size must match the rows. One row too many does not compile, but one too few does: the spare
// row would be value-initialised to Help with an empty long name, and the help would list a bare
// "--". Within a section, the help keeps the order of the rows.
constexpr std::array<OptionEntry, 16> OPTIONS{{
    {OptionId::Help, "help", 'h', "", "show this help and exit"},
    {OptionId::Version, "version", 'V', "", "show the version and exit"},
    {OptionId::DataDir, "data-dir", '\0', "DIR",
     "keep all data files in DIR (the default is below)"},
    {OptionId::Config, "config", '\0', "FILE", "read and save the configuration in FILE instead"},
    {OptionId::NoUpdateCheck, "no-update-check", '\0', "",
     "do not ask for a newer release at start-up"},
    {OptionId::Colors, "colors", '\0', "MODE", "colour depth: auto, 24bit, 256, 16 or none"},
    {OptionId::Headless, "headless", '\0', "",
     "run without a terminal: probe, log, alert and export metrics until SIGTERM or Ctrl+C, "
     "saying on standard error when it starts, stops or fails"},
    {OptionId::Report, "report", '\0', "",
     "probe every host, print one line each and exit: 0 when all are up, 1 when any is down, "
     "2 on an error",
     Section::Reports},
    {OptionId::Count, "count", '\0', "N", "probes per host, 1 to 100 (default 1)",
     Section::Reports},
    {OptionId::Format, "format", '\0', "FORMAT", "the output as text, json or csv (default text)",
     Section::Reports},
    {OptionId::Group, "group", '\0', "GROUP", "only the hosts of GROUP", Section::Reports},
    {OptionId::Summary, "summary", '\0', "",
     "print each host's uptime, latency and outages over a period from the uptime log and "
     "its roll-ups, without a probe, and exit: 0, or 2 on an error",
     Section::Reports},
    {OptionId::Since, "since", '\0', "DURATION",
     "the summary's period up to now, as 90m, 8h, 7d, 2w or 1y (default 7d; at most the "
     "history kept)",
     Section::Reports},
    {OptionId::Check, "check", '\0', "HOST",
     "check HOST (a host of the list by name or display name, else the name as given) as a "
     "monitoring plugin: exit 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN",
     Section::Reports},
    {OptionId::Warning, "warning", 'w', "LAT,LOSS",
     "WARNING when the median rtt passes LAT ms or the loss LOSS % (default 200,20)",
     Section::Reports},
    {OptionId::Critical, "critical", 'c', "LAT,LOSS",
     "CRITICAL when they pass these, or without a reply (default 500,60)", Section::Reports},
}};

constexpr std::size_t HELP_WIDTH = 80;

// Leaves the plugin flag alone; parse_command_line sets it on the way out, once the whole line is
// known.
UsageError usage_error(std::string_view text) {
    return UsageError{"hostlark: " + std::string(text)};
}

std::string long_form(const OptionEntry& option) {
    return "--" + std::string(option.long_name);
}

// Names match exactly, so a shortened "--conf" is unknown. The pointer goes into the constant
// table and stays valid for the life of the program, which is why tokens can hold it.
const OptionEntry* long_option(std::string_view name) {
    auto found = std::ranges::find(OPTIONS, name, &OptionEntry::long_name);
    return found == OPTIONS.end() ? nullptr : &*found;
}

const OptionEntry* short_option(char name) {
    auto found = std::ranges::find(OPTIONS, name, &OptionEntry::short_name);
    // Options without a short form hold '\0' there, so a search for '\0' would find --data-dir,
    // the first such row. The guard keeps that from counting as a match.
    return name == '\0' || found == OPTIONS.end() ? nullptr : &*found;
}

// One option as the arguments give it, or what is wrong there. `option` is known for an error
// about it, so that a --check without its host still makes the error a plugin's.
struct Token {
    const OptionEntry* option = nullptr;
    std::optional<std::string> value = std::nullopt;  // present exactly when the option takes one
    // Comes first for a reader: when it is set, `value` is empty even for an option that takes
    // one, and `option` may be null.
    std::optional<UsageError> error = std::nullopt;
};

Token error_token(std::string_view text, const OptionEntry* option = nullptr) {
    return Token{option, std::nullopt, usage_error(text)};
}

// Every option of the command line, read to its end (past an error too): whether it asks for
// --check decides how its first error is told.
std::vector<Token> read_tokens(std::span<const std::string> arguments) {
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // Must be tested before the "--" prefix below, which would otherwise take it for an option
        // with an empty name. Only the first argument after it is reported, and nothing past it is
        // read as an option, so a --check there does not make the error a plugin's.
        if (argument == "--") {
            // The program takes no operands: whatever follows is one too many.
            if (i + 1 < arguments.size())
                tokens.push_back(error_token("unexpected argument '" + arguments[i + 1] + "'"));
            break;
        }
        if (argument.starts_with("--")) {
            const std::string_view body = argument.substr(2);
            // Splits at the first "=", so "--group=a=b" gives the value "a=b". Without one,
            // `equals` is npos and substr takes the whole body as the name.
            const auto equals = body.find('=');
            const std::string_view name = body.substr(0, equals);
            const OptionEntry* option = long_option(name);
            if (option == nullptr) {
                tokens.push_back(error_token("unknown option '--" + std::string(name) + "'"));
                continue;
            }
            Token token{option};
            if (equals != std::string_view::npos) {
                // Tests for the "=" itself, not for text after it, so "--report=" is refused too.
                // "--config=" passes here with an empty value, which apply then refuses.
                if (option->value_name.empty())
                    token =
                        error_token("option '" + long_form(*option) + "' takes no value", option);
                else
                    token.value = std::string(body.substr(equals + 1));
            } else if (!option->value_name.empty()) {
                // The next argument is the value whatever it looks like: "--group --check" names a
                // group "--check" and asks for no check. The ++i below steps over it so that it is
                // not read again as an option.
                if (i + 1 == arguments.size())
                    token =
                        error_token("option '" + long_form(*option) + "' needs a value", option);
                else
                    token.value = arguments[++i];
            }
            tokens.push_back(std::move(token));
            continue;
        }
        // A lone "-" and an empty argument fail this test and end as unexpected arguments below.
        if (argument.size() > 1 && argument.front() == '-') {
            // Reads a cluster letter by letter until one takes a value: "-hV" gives two tokens,
            // while "-w200,20" gives one with the value "200,20".
            for (std::size_t k = 1; k < argument.size(); ++k) {
                const char name = argument[k];
                const OptionEntry* option = short_option(name);
                if (option == nullptr) {
                    // A byte of a longer UTF-8 character would not be text on its own.
                    const bool ascii = static_cast<unsigned char>(name) < 0x80;
                    tokens.push_back(error_token(
                        "unknown option '" +
                        (ascii ? std::string{'-', name} : std::string(argument)) + "'"));
                    // The letters after an unknown one are skipped, as they could be its value.
                    // Reading goes on with the next argument, so a later --check is still seen.
                    break;
                }
                if (option->value_name.empty()) {
                    tokens.push_back(Token{option});
                    continue;
                }
                // The rest of the argument is the value, or else the next argument is.
                if (k + 1 < argument.size())
                    tokens.push_back(Token{option, std::string(argument.substr(k + 1))});
                else if (i + 1 < arguments.size())
                    tokens.push_back(Token{option, arguments[++i]});
                else
                    tokens.push_back(error_token(
                        "option '" + std::string{'-', name} + "' needs a value", option));
                // The value used up the rest of this argument, so its characters must not be read
                // as further letters.
                break;
            }
            continue;
        }
        tokens.push_back(error_token("unexpected argument '" + std::string(argument) + "'"));
    }
    return tokens;
}

// What the options said so far; which of them belong to which mode is settled at the end.
struct Given {
    // Collects what holds in whatever mode is chosen; its mode is filled in by settle.
    RunOptions options;
    bool headless = false;
    bool report = false;
    bool summary = false;
    std::optional<std::chrono::seconds> since;
    std::optional<std::string> check_host;
    // These stay optional rather than holding defaults, so that settle can tell "--count 1"
    // without a fitting mode, which is an error, from no --count at all.
    std::optional<std::uint32_t> count;
    std::optional<ReportFormat> format;
    std::optional<std::string> group;
    std::optional<report::Thresholds> warning;
    std::optional<report::Thresholds> critical;
};

std::optional<ReportFormat> format_from_name(std::string_view name) {
    if (name == "text") return ReportFormat::Text;
    if (name == "json") return ReportFormat::Json;
    if (name == "csv") return ReportFormat::Csv;
    return std::nullopt;
}

// Takes one option into `given`; what it settles, when it settles the outcome.
std::optional<CommandLine> apply(const OptionEntry& option, const std::optional<std::string>& value,
                                 Given& given) {
    // Relies on the caller having dealt with error tokens: the cases below dereference `value`
    // unchecked, which holds because read_tokens gives each option that takes a value either one
    // or an error. An option given twice keeps the last value, as with "--count 2 --count 5",
    // which leaves 5.
    RunOptions& options = given.options;
    switch (option.id) {
        case OptionId::Help:
            return ShowHelp{};
        case OptionId::Version:
            return ShowVersion{};
        case OptionId::DataDir:
        case OptionId::Config:
            // An empty path would name the current directory, or no file at all.
            if (value->empty())
                return usage_error("option '" + long_form(option) + "' needs a value");
            (option.id == OptionId::DataDir ? options.data_dir : options.config_file) = *value;
            return std::nullopt;
        case OptionId::NoUpdateCheck:
            options.update_check = false;
            return std::nullopt;
        case OptionId::Colors: {
            // The names the configuration's "colors" takes, read by the same function.
            auto depth = term::color_depth_from_name(*value);
            if (!depth) return usage_error("--colors takes auto, 24bit, 256, 16 or none");
            options.colors = *depth;
            return std::nullopt;
        }
        case OptionId::Headless:
            given.headless = true;
            return std::nullopt;
        case OptionId::Report:
            given.report = true;
            return std::nullopt;
        case OptionId::Count: {
            const auto count = parse_u64(*value);
            // The range is checked before the narrowing below; without that, 4294967297 would wrap
            // to 1 and pass for a valid count.
            if (!count || *count < 1 || *count > MAX_REPORT_COUNT)
                return usage_error("--count takes a whole number from 1 to " +
                                   std::to_string(MAX_REPORT_COUNT));
            given.count = static_cast<std::uint32_t>(*count);
            return std::nullopt;
        }
        case OptionId::Summary:
            given.summary = true;
            return std::nullopt;
        case OptionId::Since:
            given.since = report::parse_since(*value);
            if (!given.since)
                return usage_error(
                    "--since takes a whole number and a unit (m, h, d, w or y), as "
                    "in 90m, 8h, 7d or 1y, from 1m to " +
                    report::since_text(report::MAX_SINCE));
            return std::nullopt;
        case OptionId::Format:
            given.format = format_from_name(*value);
            if (!given.format) return usage_error("--format takes text, json or csv");
            return std::nullopt;
        case OptionId::Group:
        case OptionId::Check:
            // No host has an empty effective group, and no host is named by nothing.
            if (value->empty())
                return usage_error("option '" + long_form(option) + "' needs a value");
            (option.id == OptionId::Group ? given.group : given.check_host) = *value;
            return std::nullopt;
        case OptionId::Warning:
        case OptionId::Critical: {
            auto limits = report::parse_thresholds(*value);
            if (!limits)
                return usage_error(long_form(option) +
                                   " takes LAT,LOSS: milliseconds and a percentage of at most "
                                   "100, as in 200,20");
            (option.id == OptionId::Warning ? given.warning : given.critical) = *limits;
            return std::nullopt;
        }
    }
    // Each case above returns. Leaving out a default lets a compiler warn when a new OptionId has
    // no case.
    return std::nullopt;
}

std::string limits_text(const report::Thresholds& limits) {
    return report::trimmed(limits.rtt_ms, report::MACHINE_DECIMALS) + "," +
           report::trimmed(limits.loss_pct, report::MACHINE_DECIMALS);
}

// The run the options add up to, or why they do not fit together.
CommandLine settle(const Given& given) {
    // Filled in a fixed order, so the message does not depend on how the arguments were ordered:
    // "--check web --report" is told as "--report and --check cannot be combined". With three
    // modes, the first two are named.
    std::vector<std::string_view> modes;
    if (given.report) modes.push_back("--report");
    if (given.summary) modes.push_back("--summary");
    if (given.check_host) modes.push_back("--check");
    if (modes.size() > 1)
        return usage_error(std::string(modes[0]) + " and " + std::string(modes[1]) +
                           " cannot be combined");
    if (given.headless && !modes.empty())
        return usage_error("--headless and " + std::string(modes[0]) + " cannot be combined");
    // A summary sends no probes, so --count is refused with it, as it is with the full screen and
    // --headless.
    if (given.count && !given.report && !given.check_host)
        return usage_error("option '--count' needs --report or --check");
    if (!given.report && !given.summary) {
        if (given.format) return usage_error("option '--format' needs --report or --summary");
        if (given.group) return usage_error("option '--group' needs --report or --summary");
    }
    if (given.since && !given.summary) return usage_error("option '--since' needs --summary");
    if (!given.check_host) {
        if (given.warning) return usage_error("option '--warning' needs --check");
        if (given.critical) return usage_error("option '--critical' needs --check");
    }
    RunOptions options = given.options;
    if (given.headless) options.mode = HeadlessMode{};
    // At most one mode is left by the checks above, so the order of these branches does not
    // matter. With none given, the mode keeps the default of RunOptions.
    if (given.report) {
        options.mode = ReportMode{given.count.value_or(1),
                                  given.format.value_or(ReportFormat::Text), given.group};
    } else if (given.summary) {
        // An unset period is passed on as unset; unlike the count and the format, its default is
        // not filled in here.
        options.mode =
            SummaryMode{given.since, given.format.value_or(ReportFormat::Text), given.group};
    } else if (given.check_host) {
        CheckMode check{*given.check_host, given.count.value_or(1),
                        given.warning.value_or(report::DEFAULT_WARNING),
                        given.critical.value_or(report::DEFAULT_CRITICAL)};
        // Compared after the defaults are filled in, so one option alone can fail: "-w 600,10" is
        // refused against the default critical limits of 500,60, because 600 is above 500. Equal
        // limits are accepted.
        if (check.warning.rtt_ms > check.critical.rtt_ms ||
            check.warning.loss_pct > check.critical.loss_pct)
            return usage_error("the warning limits " + limits_text(check.warning) +
                               " are above the critical ones " + limits_text(check.critical));
        options.mode = std::move(check);
    }
    return options;
}

std::string option_column(const OptionEntry& option) {
    // Four spaces stand in for "-w, ", so the long names line up with or without a short form.
    std::string text = option.short_name != '\0' ? std::string{'-', option.short_name, ','} + " "
                                                 : std::string(4, ' ');
    text += long_form(option);
    if (!option.value_name.empty()) text += " " + std::string(option.value_name);
    return text;
}

// `text` in lines of at most `width` columns, broken at spaces, each after `indent`.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width) {
    std::string out;
    std::string line;
    auto flush = [&] {
        // The first line gets no indent because the caller has already written the option column
        // in front of it.
        out += (out.empty() ? "" : std::string(indent, ' ')) + line + "\n";
        line.clear();
    };
    while (!text.empty()) {
        const auto space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        // The 1 is the space that would join the word to the line. A word longer than `width` is
        // not split but stands alone on a line that runs over. Widths are counted in bytes, which
        // equals columns for the table's ASCII texts.
        if (!line.empty() && line.size() + 1 + word.size() > width) flush();
        line += (line.empty() ? "" : " ") + std::string(word);
        text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    }
    flush();
    return out;
}

}  // namespace

CommandLine parse_command_line(std::span<const std::string> arguments) {
    const std::vector<Token> tokens = read_tokens(arguments);
    // Looks at all tokens before the first error is told: in "--bogus --check web" the error comes
    // first, yet it must be marked as a plugin's. An error token for --check counts too, since it
    // keeps its option.
    const bool plugin = std::ranges::any_of(tokens, [](const Token& token) {
        return token.option != nullptr && token.option->id == OptionId::Check;
    });
    auto told = [plugin](UsageError error) {
        error.plugin = plugin;
        return error;
    };
    Given given;
    for (const Token& token : tokens) {
        if (token.error) return told(*token.error);
        // Reached only by tokens without an error, whose `option` is never null. Taking them in
        // order makes "--help --bogus" show the help and "--bogus --help" report the error.
        if (auto settled = apply(*token.option, token.value, given)) {
            if (const auto* error = std::get_if<UsageError>(&*settled)) return told(*error);
            return *settled;
        }
    }
    CommandLine settled = settle(given);
    if (const auto* error = std::get_if<UsageError>(&settled)) return told(*error);
    return settled;
}

std::string help_text(std::string_view default_data_dir) {
    std::size_t width = 0;
    for (const auto& option : OPTIONS)
        width = std::max(width, option_column(option).size());
    // Two spaces before the column and two after it. The widest entry is "-c, --critical LAT,LOSS"
    // with 23 characters, so the help starts after 27 and has 53 of the 80 columns to itself.
    const std::size_t help_column = 2 + width + 2;
    std::string text =
        "Usage: hostlark [OPTION]...\n"
        "       hostlark --headless [--data-dir DIR] [--config FILE]\n"
        "       hostlark --report [--count N] [--format FORMAT] [--group GROUP]\n"
        "       hostlark --summary [--since DURATION] [--format FORMAT] [--group GROUP]\n"
        "       hostlark --check HOST [-w LAT,LOSS] [-c LAT,LOSS] [--count N]\n"
        "A full-screen terminal host monitor: pings hosts and shows their state live.\n";
    for (const Section section : {Section::Screen, Section::Reports}) {
        text += section == Section::Screen
                    ? "\nOptions:\n"
                    : "\nReports without the screen (with the options above; no lock, no file "
                      "written):\n";
        for (const auto& option : OPTIONS) {
            if (option.section != section) continue;
            std::string column = option_column(option);
            column.resize(width + 2, ' ');
            text += "  " + column + wrapped(option.help, help_column, HELP_WIDTH - help_column);
        }
    }
    // The directory goes on a line of its own, unwrapped, as its length is not known here.
    text += "\nData files: moxlet.json (the configuration), hosts.csv and uptime-log.csv, in\n  ";
    text += default_data_dir;
    text +=
        "\n"
        "unless --data-dir names another directory; in portable mode (hostlark.portable\n"
        "or a data file beside the program) the program's own folder is the default.\n"
        "\"check_updates\": false in the configuration does what --no-update-check does.\n";
    return text;
}

std::string version_text(std::string_view version) {
    return "hostlark " + std::string(version) + "\n";
}

}  // namespace hostlark
