#pragma once

#include <optional>
#include <string_view>

#include "platform/environment.h"
#include "platform/result.h"

namespace hostlark::term {

// How many colours the terminal is sent. Screens are drawn in 24-bit colour whatever the
// depth: the frame writer alone turns them into what the terminal takes.
enum class ColorDepth { TrueColor, Colors256, Colors16, None };

// The names the configuration key "colors" takes, "auto" first; for messages.
inline constexpr std::string_view COLOR_DEPTH_NAMES = "auto, 24bit, 256, 16, none";

// A depth by the name the configuration file or the command line gives it, in any letter
// case: nothing for "auto" (the environment decides), a failure that lists the names for
// anything else.
platform::Result<std::optional<ColorDepth>> color_depth_from_name(std::string_view name);
std::string_view color_depth_name(ColorDepth depth);

// The depth the environment tells of. NO_COLOR set to anything: no colour. COLORTERM
// "truecolor" or "24bit", a TERM ending in "-direct", Windows Terminal or a Windows console:
// 24-bit. A TERM naming 256 colours: 256. Any other TERM: the 16 every colour terminal has.
// A TERM of "dumb", or none outside Windows, is a failure: the screen is drawn by moving the
// cursor, which such a terminal cannot be trusted to do.
platform::Result<ColorDepth> detect_color_depth(const platform::TerminalEnvironment& env);

// The depth of a run: the command line's choice, else the configuration's, else the
// environment's. A terminal that fails detection fails whatever is chosen.
platform::Result<ColorDepth> choose_color_depth(const platform::TerminalEnvironment& env,
                                                std::optional<ColorDepth> configured,
                                                std::optional<ColorDepth> from_command_line);

}  // namespace hostlark::term
