/*
 * Prepares the text that goes into and comes out of a user's command, working on strings alone.
 * Merging checks every pair before it builds anything, so a refused pair never yields a partial
 * environment, and one name comparison serves both inherited entries and repeated pairs.
 */
#include "platform/command_parts.h"

#include <algorithm>

namespace hostlark::platform {
namespace {

// The name of an environment entry: up to its first '=' after the first character, since
// Windows keeps each drive's directory under a name that starts with '='.
std::string_view name_of(std::string_view entry) {
    const std::size_t equals = entry.find('=', entry.empty() ? 0 : 1);
    // Without an '=' the position is npos and the whole entry counts as the name; "=C:=C:\dir"
    // gives "=C:".
    return entry.substr(0, equals);
}

// ASCII only and independent of the locale; the bytes of longer UTF-8 sequences pass unchanged.
char fold(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_name(std::string_view a, std::string_view b, bool ignore_case) {
    if (!ignore_case) return a == b;
    return std::ranges::equal(a, b, [](char x, char y) { return fold(x) == fold(y); });
}

}  // namespace

std::string first_line(std::string_view bytes, std::size_t limit) {
    // Text that begins with a line break gives an empty line; text without one is taken whole.
    std::string_view line = bytes.substr(0, bytes.find_first_of("\r\n"));
    if (line.size() > limit) {
        // With limit 4, "abcé" has 5 bytes and index 4 is the second byte of "é", so the cut moves
        // back to 3 and leaves "abc".
        std::size_t cut = limit;
        // Back to the first byte of the sequence the cut falls in.
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        line = line.substr(0, cut);
    }
    return std::string(line);
}

Result<std::vector<std::string>> merged_environment(const std::vector<std::string>& inherited,
                                                    const EnvironmentPairs& pairs,
                                                    bool ignore_case) {
    for (const auto& [name, value] : pairs) {
        // The explicit length 2 keeps the NUL in the searched set; a plain literal would end
        // before it.
        if (name.empty() || name.find_first_of(std::string_view("=\0", 2)) != std::string::npos)
            return fail("environment variable name \"" + name +
                        "\" is empty or holds '=' or a NUL");
        if (value.find('\0') != std::string::npos)
            return fail("the value of environment variable " + name + " holds a NUL");
    }
    std::vector<std::string> merged;
    merged.reserve(inherited.size() + pairs.size());
    for (const auto& entry : inherited) {
        const std::string_view name = name_of(entry);
        const bool replaced = std::ranges::any_of(
            pairs, [&](const auto& pair) { return same_name(pair.first, name, ignore_case); });
        // A replaced entry is dropped here and its new value appended below, so it moves behind
        // the inherited ones.
        if (!replaced) merged.push_back(entry);
    }
    // A later pair of the same name wins, as a later assignment would.
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // Only pairs after this one count: A=1, B=2, A=3 gives B=2, A=3.
        const bool overridden = std::any_of(
            pairs.begin() + static_cast<std::ptrdiff_t>(i) + 1, pairs.end(),
            [&](const auto& later) { return same_name(later.first, pairs[i].first, ignore_case); });
        if (!overridden) merged.push_back(pairs[i].first + "=" + pairs[i].second);
    }
    return merged;
}

Result<void> check_arguments(const std::vector<std::string>& command) {
    // Tested first, because the messages below use front().
    if (command.empty() || command.front().empty()) return fail("no command to run");
    for (const auto& arg : command) {
        if (arg.find('\0') != std::string::npos)
            return fail("an argument of command " + command.front() + " holds a NUL");
    }
    return {};
}

}  // namespace hostlark::platform
