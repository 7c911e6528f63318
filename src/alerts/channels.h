#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "alerts/notice.h"
#include "platform/command.h"
#include "platform/result.h"

namespace hostlark::alerts {

// How much of a title and a body any channel passes on: enough for a grouped notice's list,
// short of what a terminal or a notification server would cut or choke on.
inline constexpr std::size_t MOST_TITLE_BYTES = 120;
inline constexpr std::size_t MOST_BODY_BYTES = 400;

// `text` as valid UTF-8 without any control character (C0, DEL, C1: ESC and BEL among them,
// so nothing in a host's name can end an escape sequence early or start one), line breaks and
// tabs turned into spaces, cut on a character boundary to at most `most_bytes` with "…".
std::string clean_notice_text(std::string_view text, std::size_t most_bytes);

// How a terminal is asked to show a desktop notice. One form only: a terminal that reads both
// (WezTerm) would show every notice twice.
enum class TerminalNoticeForm { Osc9, Osc777 };
// OSC 777 for the terminals that read only that one (VTE's, foot, urxvt), OSC 9 for the others
// (Windows Terminal, kitty, WezTerm, iTerm2); one that reads neither ignores it and rings the
// bell that comes with it.
TerminalNoticeForm terminal_notice_form(std::string_view term, bool vte);

// What the UI thread writes to the terminal for a notice: the notice in `form`, then a bell.
// The OSC 9 text always starts with "hostlark: ", as some terminals read "9;<digits>;" as a
// command of their own (ConEmu's progress bar).
std::string terminal_notice_bytes(std::string_view title, std::string_view body,
                                  TerminalNoticeForm form);
std::string bell_bytes();

// The arguments of notify-send after its name. The body is escaped for the markup that
// notification servers read in bodies; the summary is plain text by their protocol and is
// passed as it is, cleaned. "--" keeps a title that starts with "-" from being an option.
std::vector<std::string> notify_send_arguments(std::string_view title, std::string_view body);
// `text` with &, <, >, " and ' as markup entities.
std::string markup_escaped(std::string_view text);

// The variables a user's command is given for a notice:
//   HOSTLARK_COUNT          how many hosts the notice is about, "1" for a single one
//   HOSTLARK_HOST           the host's name; for several, their names one per line (a line
//                           break is the one separator no host name holds, as names can be
//                           anything a resolver or ping takes), in the order they changed
//   HOSTLARK_DISPLAY_NAME   the alias or the name, in the same way one per line
//   HOSTLARK_GROUP, HOSTLARK_STATE   the group and the new state ("TEST" for a test)
//   HOSTLARK_PREVIOUS_STATE the state before; for several, the one they all had, else empty
//   HOSTLARK_LATENCY_MS, HOSTLARK_LOSS_PCT   plain decimals ("12.3"); empty when unknown, and
//                           always for several hosts, where one host's figure would mislead
//   HOSTLARK_SINCE          when the state began; for several, the earliest
//   HOSTLARK_TIME           when it was confirmed; for several, the latest
// Times are local "%Y-%m-%d %H:%M:%S". Values are passed as they are, never cleaned: a
// command gets exactly what the configuration holds.
platform::EnvironmentPairs command_environment(const Notice& notice);

// What an alert's record says of how its command ended: "exit 0", "exit 3: <first error
// line>", "timed out after 10 s", "killed by a signal", or why it could not run.
std::string command_result_text(const platform::Result<platform::CommandEnd>& end,
                                std::uint64_t timeout_s);

}  // namespace hostlark::alerts
