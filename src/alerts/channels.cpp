/*
 * Turns a notice into the forms its channels take: escape sequences for a terminal, arguments for
 * notify-send and environment variables for a user's command. It also puts into words how such a
 * command ended. Text for a terminal or notify-send goes through clean_notice_text first and gets
 * its channel's own escaping after that, while the environment variables carry their values
 * uncleaned. The functions share no state and need no order of calls.
 */
#include "alerts/channels.h"

#include <algorithm>
#include <utility>

#include "text/utf8.h"

namespace hostlark::alerts {
namespace {

constexpr std::string_view ELLIPSIS = "\u2026";

// Tests the decoded code point, not bytes: U+009B, a C1 control, is the two bytes C2 9B in UTF-8,
// and 9B also occurs inside ordinary characters.
bool is_control(std::int32_t code_point) {
    return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

std::string joined_lines(const Notice& notice, std::string HostChange::*field) {
    std::string text;
    for (const HostChange& change : notice.changes) {
        if (!text.empty()) text += '\n';
        text += change.*field;
    }
    return text;
}

}  // namespace

// Copies whole characters while they fit and remembers in cut_at the last length that leaves room
// for the three bytes of the ellipsis. With a limit of 5, "abcde" passes whole; "abcdef" overflows
// at "f", falls back to cut_at = 2 and becomes "ab…", again 5 bytes.
std::string clean_notice_text(std::string_view text, std::size_t most_bytes) {
    const std::string valid = to_valid_utf8(text);
    std::string clean;
    // Where the text may be cut so that the ellipsis still fits.
    std::size_t cut_at = 0;
    bool cut = false;
    for (std::size_t pos = 0; pos < valid.size();) {
        const DecodedChar decoded = decode_utf8(valid, pos);
        const std::string_view piece(valid.data() + pos, decoded.length);
        pos += decoded.length;
        std::string_view kept = piece;
        // Has to come before is_control, which would drop these three and run the words on either
        // side together.
        if (decoded.code_point == '\t' || decoded.code_point == '\n' || decoded.code_point == '\r')
            kept = " ";
        else if (is_control(decoded.code_point))
            continue;
        if (clean.size() + kept.size() > most_bytes) {
            cut = true;
            break;
        }
        clean += kept;
        if (clean.size() + ELLIPSIS.size() <= most_bytes) cut_at = clean.size();
    }
    if (cut) {
        // With a limit under 3 bytes cut_at is still 0 and the ellipsis is left out, so the result
        // is empty rather than too long.
        clean.resize(cut_at);
        if (cut_at + ELLIPSIS.size() <= most_bytes) clean += ELLIPSIS;
    }
    return clean;
}

// Terminal names are matched by prefix, so "rxvt-unicode" counts as rxvt. `vte` decides by itself,
// whatever `term` says.
TerminalNoticeForm terminal_notice_form(std::string_view term, bool vte) {
    if (vte || term.starts_with("foot") || term.starts_with("rxvt"))
        return TerminalNoticeForm::Osc777;
    return TerminalNoticeForm::Osc9;
}

std::string terminal_notice_bytes(std::string_view title, std::string_view body,
                                  TerminalNoticeForm form) {
    const std::string clean_title = clean_notice_text(title, MOST_TITLE_BYTES);
    const std::string clean_body = clean_notice_text(body, MOST_BODY_BYTES);
    std::string out;
    if (form == TerminalNoticeForm::Osc777) {
        // The OSC 777 title ends at its first ';', where the body begins.
        std::string field_title = clean_title;
        std::replace(field_title.begin(), field_title.end(), ';', ',');
        out += "\x1b]777;notify;" + field_title + ";" + clean_body + "\x1b\\";
    } else {
        out += "\x1b]9;hostlark: " + clean_title;
        if (!clean_body.empty()) out += ": " + clean_body;
        // This BEL ends the OSC 9 sequence; the one added below is a separate bell.
        out += "\a";
    }
    out += bell_bytes();
    return out;
}

std::string bell_bytes() {
    return "\a";
}

// Works in one pass over the input, so the "&" of an entity just written is not escaped again.
// Text that already holds "&lt;" comes out as "&amp;lt;" and is shown as it was typed.
std::string markup_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::vector<std::string> notify_send_arguments(std::string_view title, std::string_view body) {
    // The body is cut before it is escaped: the other way round, the cut could fall inside an
    // entity. The escaped body may therefore be longer than MOST_BODY_BYTES.
    return {"--app-name=hostlark", "--", clean_notice_text(title, MOST_TITLE_BYTES),
            markup_escaped(clean_notice_text(body, MOST_BODY_BYTES))};
}

platform::EnvironmentPairs command_environment(const Notice& notice) {
    platform::EnvironmentPairs env;
    if (notice.changes.empty()) return env;
    const HostChange& first = notice.changes.front();
    const bool single = notice.changes.size() == 1;

    // These start from the first change and are folded over all of them. Once `previous` is
    // cleared it stays empty: "UP", "UP", "DEGRADED" gives "", and so would a further "UP".
    std::string previous = first.previous_state;
    std::string since = first.since;
    std::string time = first.time;
    for (const HostChange& change : notice.changes) {
        if (change.previous_state != previous) previous.clear();
        // The timestamps sort as text: each field has its fixed width.
        if (!change.since.empty() && (since.empty() || change.since < since)) since = change.since;
        // An empty time sorts before any other, so it needs no check here, unlike the minimum
        // above.
        time = std::max(time, change.time);
    }
    auto figure = [&](const std::optional<double>& value) {
        return single && value ? plain_decimal(*value) : std::string();
    };

    env.emplace_back("HOSTLARK_COUNT", std::to_string(notice.changes.size()));
    env.emplace_back("HOSTLARK_HOST", joined_lines(notice, &HostChange::host));
    env.emplace_back("HOSTLARK_DISPLAY_NAME", joined_lines(notice, &HostChange::display_name));
    env.emplace_back("HOSTLARK_GROUP", first.group);
    env.emplace_back("HOSTLARK_STATE", first.state);
    env.emplace_back("HOSTLARK_PREVIOUS_STATE", previous);
    env.emplace_back("HOSTLARK_LATENCY_MS", figure(first.latency_ms));
    env.emplace_back("HOSTLARK_LOSS_PCT", figure(first.loss_pct));
    env.emplace_back("HOSTLARK_SINCE", since);
    env.emplace_back("HOSTLARK_TIME", time);
    return env;
}

std::string command_result_text(const platform::Result<platform::CommandEnd>& end,
                                std::uint64_t timeout_s) {
    if (!end) return end.error().text;
    switch (end->kind) {
        case platform::CommandEnd::Kind::TimedOut:
            return "timed out after " + std::to_string(timeout_s) + " s";
        case platform::CommandEnd::Kind::Signalled:
            return "killed by a signal";
        case platform::CommandEnd::Kind::Exited:
            break;
    }
    std::string text = "exit " + std::to_string(end->exit_code);
    // The error line is the command's own output, so it is cleaned and cut before it goes into the
    // record. On exit 0 it is left out.
    if (end->exit_code != 0 && !end->first_error_line.empty())
        text += ": " + clean_notice_text(end->first_error_line, MOST_BODY_BYTES);
    return text;
}

}  // namespace hostlark::alerts
