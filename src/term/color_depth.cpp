/*
 * Maps colour depth names to values and back, and works out a run's depth from the environment.
 * One table serves both directions of the name lookup, while "auto" stands outside it as an empty
 * optional. Detection runs as a chain of tests in which the first match decides, and the final
 * choice lets an explicit setting replace the detected depth only after detection has succeeded.
 */
#include "term/color_depth.h"

#include <array>
#include <string>

namespace hostlark::term {
namespace {

// Folds ASCII letters only, so the result does not depend on the locale. The sizes are compared
// first, which keeps b[i] in range.
bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

struct Named {
    std::string_view name;
    ColorDepth depth;
};
constexpr std::array<Named, 4> NAMED{{
    {"24bit", ColorDepth::TrueColor},
    {"256", ColorDepth::Colors256},
    {"16", ColorDepth::Colors16},
    {"none", ColorDepth::None},
}};

constexpr std::string_view NEEDS_CURSOR = "hostlark needs a terminal that can move the cursor; ";

}  // namespace

platform::Result<std::optional<ColorDepth>> color_depth_from_name(std::string_view name) {
    if (same_letters(name, "auto")) return std::optional<ColorDepth>();
    for (const Named& n : NAMED)
        if (same_letters(name, n.name)) return std::optional<ColorDepth>(n.depth);
    return platform::fail("colors \"" + std::string(name) + "\" is not one of " +
                          std::string(COLOR_DEPTH_NAMES));
}

std::string_view color_depth_name(ColorDepth depth) {
    for (const Named& n : NAMED)
        if (n.depth == depth) return n.name;
    return "auto";
}

// The order is the precedence: NO_COLOR beats COLORTERM, and COLORTERM beats TERM, so
// "xterm-256color" with COLORTERM "truecolor" gives TrueColor. An unset TERM is read as an empty
// one, and on Windows it falls through to the later tests.
platform::Result<ColorDepth> detect_color_depth(const platform::TerminalEnvironment& env) {
    const std::string_view term = env.term ? std::string_view(*env.term) : std::string_view();
    if (term == "dumb") return platform::fail(std::string(NEEDS_CURSOR) + "TERM is dumb");
    if (term.empty() && !env.windows)
        return platform::fail(std::string(NEEDS_CURSOR) + "TERM is not set");
    // https://no-color.org: any value but the empty one.
    if (env.no_color && !env.no_color->empty()) return ColorDepth::None;
    if (env.colorterm &&
        (same_letters(*env.colorterm, "truecolor") || same_letters(*env.colorterm, "24bit")))
        return ColorDepth::TrueColor;
    if (term.ends_with("-direct")) return ColorDepth::TrueColor;
    if ((env.wt_session && !env.wt_session->empty()) || env.windows_console)
        return ColorDepth::TrueColor;
    if (term.find("256color") != std::string_view::npos) return ColorDepth::Colors256;
    return ColorDepth::Colors16;
}

platform::Result<ColorDepth> choose_color_depth(const platform::TerminalEnvironment& env,
                                                std::optional<ColorDepth> configured,
                                                std::optional<ColorDepth> from_command_line) {
    // Detection comes first even when its depth will be replaced, since its failure must win over
    // both settings.
    auto detected = detect_color_depth(env);
    if (!detected) return detected;
    if (from_command_line) return *from_command_line;
    if (configured) return *configured;
    return *detected;
}

}  // namespace hostlark::term
