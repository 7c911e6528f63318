/*
 * Reads the program's arguments and produces its help and version texts. parse_command_line finds
 * each option in one table and hands it to apply, which either records a setting in RunOptions or
 * returns an outcome that ends the parsing at once: help, version or a usage error. If nothing
 * settles it early, the collected RunOptions are the result. Nothing is printed here; the caller
 * gets values and strings.
 */
#include "app/command_line.h"

#include <algorithm>
#include <array>

#include "model/version.h"
#include "term/color_depth.h"

namespace hostlark {
namespace {

enum class OptionId { Help, Version, DataDir, Config, NoUpdateCheck, Colors };

// One row per option: the parser and the help text both read this table and nothing else.
struct OptionEntry {
    // Ties the row to its case in apply; a new option needs both.
    OptionId id;
    std::string_view long_name;
    char short_name;              // '\0': none
    std::string_view value_name;  // empty: the option takes no value
    std::string_view help;
};

// The rows appear in the help in this order. The array size has to match their number: a spare
// element would be a blank option with an empty name, which the help would list too.
constexpr std::array<OptionEntry, 6> OPTIONS{{
    {OptionId::Help, "help", 'h', "", "show this help and exit"},
    {OptionId::Version, "version", 'V', "", "show the version and exit"},
    {OptionId::DataDir, "data-dir", '\0', "DIR",
     "keep all data files in DIR instead of the default below"},
    {OptionId::Config, "config", '\0', "FILE", "read and save the configuration in FILE instead"},
    {OptionId::NoUpdateCheck, "no-update-check", '\0', "",
     "do not ask for a newer release at start-up"},
    {OptionId::Colors, "colors", '\0', "MODE", "colour depth: auto, 24bit, 256, 16 or none"},
}};

// Short options are read as flags only ("-hV"); one that took a value would need "-x VALUE"
// and "-xVALUE" as well.
static_assert(std::ranges::none_of(OPTIONS, [](const OptionEntry& option) {
    return option.short_name != '\0' && !option.value_name.empty();
}));

UsageError usage_error(std::string_view text) {
    return UsageError{"hostlark: " + std::string(text)};
}

std::string long_form(const OptionEntry& option) {
    return "--" + std::string(option.long_name);
}

// Names must match in full; an abbreviation such as "--ver" is unknown. The pointer refers to the
// static table, so it stays valid.
const OptionEntry* long_option(std::string_view name) {
    auto found = std::ranges::find(OPTIONS, name, &OptionEntry::long_name);
    return found == OPTIONS.end() ? nullptr : &*found;
}

const OptionEntry* short_option(char name) {
    auto found = std::ranges::find(OPTIONS, name, &OptionEntry::short_name);
    // Options without a short form hold '\0' in the table, so a search for '\0' would find
    // "data-dir"; the check keeps such a byte from matching.
    return name == '\0' || found == OPTIONS.end() ? nullptr : &*found;
}

// Takes one option into `options`; what it settles, when it settles the outcome. `value` is
// present exactly when the option takes one.
std::optional<CommandLine> apply(const OptionEntry& option, const std::optional<std::string>& value,
                                 RunOptions& options) {
    // The cases for DataDir, Config and Colors dereference `value` without checking it, relying on
    // the parser to supply one. A setting given twice keeps its last value: "--colors 16 --colors
    // 256" ends with 256.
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
            // An unknown name ends the parsing with an error instead of falling back to a default.
            if (!depth) return usage_error("--colors takes auto, 24bit, 256, 16 or none");
            options.colors = *depth;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string option_column(const OptionEntry& option) {
    // Both branches are four characters wide, "-h, " or four spaces, so the long names line up in
    // the help.
    std::string text = option.short_name != '\0' ? std::string{'-', option.short_name, ','} + " "
                                                 : std::string(4, ' ');
    text += long_form(option);
    if (!option.value_name.empty()) text += " " + std::string(option.value_name);
    return text;
}

}  // namespace

// Goes from left to right and stops at the first thing that settles the outcome. "--help --bogus"
// therefore shows the help, while "--bogus --help" is a usage error.
CommandLine parse_command_line(std::span<const std::string> arguments) {
    RunOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // Tested before the "--" prefix below, which would take it for an option with an empty
        // name.
        if (argument == "--") {
            // The program takes no operands: whatever follows is one too many.
            if (i + 1 < arguments.size())
                return usage_error("unexpected argument '" + arguments[i + 1] + "'");
            break;
        }
        if (argument.starts_with("--")) {
            const std::string_view body = argument.substr(2);
            // Splits at the first '=', so a value may hold more of them: "--config=a=b" gives the
            // value "a=b". Without a '=' substr takes the whole rest as the name.
            const auto equals = body.find('=');
            const std::string_view name = body.substr(0, equals);
            const OptionEntry* option = long_option(name);
            if (option == nullptr)
                return usage_error("unknown option '--" + std::string(name) + "'");
            std::optional<std::string> value;
            if (equals != std::string_view::npos) {
                // Even "--help=" is refused, as an empty value after '=' still counts as one
                // given.
                if (option->value_name.empty())
                    return usage_error("option '" + long_form(*option) + "' takes no value");
                value = std::string(body.substr(equals + 1));
            } else if (!option->value_name.empty()) {
                if (i + 1 == arguments.size())
                    return usage_error("option '" + long_form(*option) + "' needs a value");
                // Takes the next argument whatever it looks like, even with a leading "-", and
                // moves `i` past it so that the loop does not read it again.
                value = arguments[++i];
            }
            if (auto settled = apply(*option, value, options)) return *settled;
            continue;
        }
        // A lone "-" is no option and falls through to the error for unexpected arguments.
        if (argument.size() > 1 && argument.front() == '-') {
            for (char name : argument.substr(1)) {
                const OptionEntry* option = short_option(name);
                if (option == nullptr) {
                    // A byte of a longer UTF-8 character would not be text on its own.
                    const bool ascii = static_cast<unsigned char>(name) < 0x80;
                    // For a byte outside ASCII the whole argument is quoted, so that the message
                    // does not hold a broken character.
                    return usage_error("unknown option '" +
                                       (ascii ? std::string{'-', name} : std::string(argument)) +
                                       "'");
                }
                // Passing no value is sound because the static_assert above keeps options that
                // take one from having a short form. Letters are applied in turn: "-hV" stops at
                // the help.
                if (auto settled = apply(*option, std::nullopt, options)) return *settled;
            }
            continue;
        }
        return usage_error("unexpected argument '" + std::string(argument) + "'");
    }
    return options;
}

std::string help_text(std::string_view default_data_dir) {
    // A first pass finds the widest option column, so that the help texts start in line.
    // "--no-update-check" with its four leading spaces makes 21, and each column is then padded to
    // 23.
    std::size_t width = 0;
    for (const auto& option : OPTIONS)
        width = std::max(width, option_column(option).size());
    std::string text =
        "Usage: hostlark [OPTION]...\n"
        "A full-screen terminal host monitor: pings hosts and shows their state live.\n"
        "\n"
        "Options:\n";
    for (const auto& option : OPTIONS) {
        std::string column = option_column(option);
        column.resize(width + 2, ' ');
        text += "  " + column + std::string(option.help) + "\n";
    }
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
