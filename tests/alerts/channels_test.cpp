/*
 * Checks the texts that alerts turn into on their way out: the escape sequences for terminals, the
 * arguments for notify-send, the environment of the user's command and the line that tells how
 * that command ended. Nothing is sent or run; the tests compare what the functions return. The
 * terminal tests use split_terminal to separate a notice's text from the bytes around it, and the
 * environment tests use as_map to look up variables by name.
 */
#include "alerts/channels.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/utf8.h"

namespace hostlark::alerts {
namespace {

// Decodes characters instead of testing bytes, because the bytes 0x80 to 0x9F also occur inside
// ordinary UTF-8: U+00DC is C3 9C, and 9C alone would look like a control.
bool has_control(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const DecodedChar c = decode_utf8(text, pos);
        if (c.code_point < 0x20 || (c.code_point >= 0x7F && c.code_point <= 0x9F)) return true;
        pos += c.length;
    }
    return false;
}

// The notice in each form taken apart at its terminator, and what follows it, which must be
// the bell alone.
struct TerminalParts {
    std::string osc777, osc9, rest777, rest9;
};
TerminalParts split_terminal(std::string_view title, std::string_view body) {
    TerminalParts parts;
    const std::string bytes777 = terminal_notice_bytes(title, body, TerminalNoticeForm::Osc777);
    const std::string start777 = "\x1b]777;notify;";
    EXPECT_EQ(bytes777.rfind(start777, 0), 0u);
    // Takes the first terminator, as a terminal would. If one were left in the title or body, the
    // text would come out short and the remainder would show up in rest777.
    const auto end777 = bytes777.find("\x1b\\");
    EXPECT_NE(end777, std::string::npos);
    parts.osc777 = bytes777.substr(start777.size(), end777 - start777.size());
    parts.rest777 = bytes777.substr(end777 + 2);
    const std::string bytes9 = terminal_notice_bytes(title, body, TerminalNoticeForm::Osc9);
    const std::string start9 = "\x1b]9;";
    EXPECT_EQ(bytes9.rfind(start9, 0), 0u);
    // In this form a BEL ends the sequence, so the first BEL is the terminator and the bell itself
    // comes after it.
    const auto end9 = bytes9.find('\a');
    EXPECT_NE(end9, std::string::npos);
    parts.osc9 = bytes9.substr(start9.size(), end9 - start9.size());
    parts.rest9 = bytes9.substr(end9 + 1);
    return parts;
}

TEST(TerminalNotice, OneFormForEachTerminal) {
    // The same terminal name gives Osc9 below, so here it is the flag that decides, not the name.
    EXPECT_EQ(terminal_notice_form("xterm-256color", true), TerminalNoticeForm::Osc777);
    EXPECT_EQ(terminal_notice_form("foot", false), TerminalNoticeForm::Osc777);
    EXPECT_EQ(terminal_notice_form("foot-extra", false), TerminalNoticeForm::Osc777);
    EXPECT_EQ(terminal_notice_form("rxvt-unicode-256color", false), TerminalNoticeForm::Osc777);
    for (const char* term : {"xterm-kitty", "wezterm", "xterm-256color", "tmux-256color", ""})
        EXPECT_EQ(terminal_notice_form(term, false), TerminalNoticeForm::Osc9) << term;
}

TEST(TerminalNotice, HostileTextCannotEndOrStartASequence) {
    struct Case {
        const char* what;
        std::string title, body;
        std::string osc777, osc9;
    };
    // In the Osc777 form the first ';' divides title from body, so one in the title becomes ','
    // while the body keeps its own; the divider stays even when the body is empty. The Osc9 form
    // is "hostlark: title: body", and an empty body takes its ": " with it. A carriage return and
    // a line feed each become a space, hence the two in "c  d".
    const std::vector<Case> cases = {
        {"plain", "web1 is DOWN", "since 12:03:04", "web1 is DOWN;since 12:03:04",
         "hostlark: web1 is DOWN: since 12:03:04"},
        {"ESC backslash in a name", "we\x1b\\b1 is DOWN", "x\x1b]0;owned\a",
         "we\\b1 is DOWN;x]0;owned", "hostlark: we\\b1 is DOWN: x]0;owned"},
        {"BEL, C1 ST and CSI as code points", "a\a\u009c\u009bb", "c\u0090d", "ab;cd",
         "hostlark: ab: cd"},
        {"raw C1 bytes are no valid UTF-8",
         "a\x9c"
         "b",
         "", "a\uFFFDb;", "hostlark: a\uFFFDb"},
        {"line breaks become spaces", "a\nb", "c\r\nd\te", "a b;c  d e", "hostlark: a b: c  d e"},
        {"the title's ';' would start the body", "a;b", "c;d", "a,b;c;d", "hostlark: a;b: c;d"},
        {"a leading number is no OSC 9 command", "4;3 hosts", "", "4,3 hosts;",
         "hostlark: 4;3 hosts"},
    };
    for (const Case& c : cases) {
        const TerminalParts parts = split_terminal(c.title, c.body);
        EXPECT_EQ(parts.osc777, c.osc777) << c.what;
        EXPECT_EQ(parts.osc9, c.osc9) << c.what;
        EXPECT_EQ(parts.rest777, bell_bytes()) << c.what;
        EXPECT_EQ(parts.rest9, bell_bytes()) << c.what;
        EXPECT_FALSE(has_control(parts.osc777)) << c.what;
        EXPECT_FALSE(has_control(parts.osc9)) << c.what;
    }
}

TEST(TerminalNotice, LongTextIsCutOnACharacterBoundary) {
    std::string title;
    for (int i = 0; i < 100; ++i)
        title += "\u00e9";  // two bytes each
    const std::string cut = clean_notice_text(title, 11);
    EXPECT_TRUE(is_valid_utf8(cut));
    EXPECT_LE(cut.size(), 11u);
    // The ellipsis takes 3 of the 11 bytes, which leaves 8, or four characters of two bytes each.
    EXPECT_EQ(cut, "\u00e9\u00e9\u00e9\u00e9\u2026");
    EXPECT_EQ(clean_notice_text("short", 11), "short");
    // Exactly 11 bytes fit whole; the ellipsis and its 3 bytes come in only from the twelfth byte
    // on.
    EXPECT_EQ(clean_notice_text("exactly11!!", 11), "exactly11!!");
    EXPECT_EQ(clean_notice_text("twelve bytes", 11), "twelve b\u2026");

    const TerminalParts parts = split_terminal(title, title + title);
    EXPECT_TRUE(is_valid_utf8(parts.osc777));
    // The 1 is the ';' between title and body; each of the two is cut to its own limit.
    EXPECT_LE(parts.osc777.size(), MOST_TITLE_BYTES + 1 + MOST_BODY_BYTES);
}

TEST(NotifySend, EscapesTheBodyAndEndsOptions) {
    const auto args = notify_send_arguments("-web<1> is DOWN", "a & b <i>\"x\" 'y'\x1b");
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0], "--app-name=hostlark");
    // Ends the options, so that a title starting with '-' is not read as one.
    EXPECT_EQ(args[1], "--");
    EXPECT_EQ(args[2], "-web<1> is DOWN");
    // Only the body is escaped, since notification servers may read markup in it; the title above
    // keeps its "<1>". The ESC at the end is dropped.
    EXPECT_EQ(args[3], "a &amp; b &lt;i&gt;&quot;x&quot; &apos;y&apos;");
}

// The seconds of both times come from the length of the host name: "web1" has four letters, so
// since ends in :04 and time in :14. Names of different lengths can thus be told apart by their
// times.
HostChange host_change(std::string host, std::string state, std::string previous) {
    HostChange c;
    c.host = host;
    c.display_name = "alias of " + host;
    c.group = "lab";
    c.state = std::move(state);
    c.previous_state = std::move(previous);
    c.since = "2024-05-01 12:00:0" + std::to_string(host.size() % 10);
    c.time = "2024-05-01 12:00:1" + std::to_string(host.size() % 10);
    return c;
}

std::map<std::string, std::string> as_map(const platform::EnvironmentPairs& env) {
    std::map<std::string, std::string> map;
    for (const auto& [name, value] : env)
        EXPECT_TRUE(map.emplace(name, value).second) << name << " twice";
    return map;
}

TEST(CommandEnvironment, SingleNotice) {
    HostChange c = host_change("web1", "DEGRADED", "UP");
    c.latency_ms = 12.3;
    // A loss of zero is a known figure and must come out as "0", unlike the unset ones further
    // down.
    c.loss_pct = 0;
    const auto env = as_map(command_environment(single_notice(c)));
    const std::map<std::string, std::string> expected = {
        {"HOSTLARK_COUNT", "1"},
        {"HOSTLARK_HOST", "web1"},
        {"HOSTLARK_DISPLAY_NAME", "alias of web1"},
        {"HOSTLARK_GROUP", "lab"},
        {"HOSTLARK_STATE", "DEGRADED"},
        {"HOSTLARK_PREVIOUS_STATE", "UP"},
        {"HOSTLARK_LATENCY_MS", "12.3"},
        {"HOSTLARK_LOSS_PCT", "0"},
        {"HOSTLARK_SINCE", "2024-05-01 12:00:04"},
        {"HOSTLARK_TIME", "2024-05-01 12:00:14"},
    };
    EXPECT_EQ(env, expected);

    // Figures that are unknown are empty, not zero.
    const auto down = as_map(command_environment(single_notice(host_change("a", "DOWN", "UP"))));
    EXPECT_EQ(down.at("HOSTLARK_LATENCY_MS"), "");
    EXPECT_EQ(down.at("HOSTLARK_LOSS_PCT"), "");
}

TEST(CommandEnvironment, GroupedNotice) {
    // Names of 4, 2 and 7 letters give since times of :04, :02 and :07. The notice takes the
    // earliest, db's :02, and for its own time the latest, cache22's :17. The hosts keep the order
    // given here.
    std::vector<HostChange> changes = {host_change("web1", "DOWN", "UP"),
                                       host_change("db", "DOWN", "UP"),
                                       host_change("cache22", "DOWN", "UP")};
    // One host's latency says nothing about the group, so the variable stays empty even though
    // this figure is known.
    changes[0].latency_ms = 5;
    {
        const auto env = as_map(command_environment(grouped_notice(changes)));
        EXPECT_EQ(env.at("HOSTLARK_COUNT"), "3");
        EXPECT_EQ(env.at("HOSTLARK_HOST"), "web1\ndb\ncache22");
        EXPECT_EQ(env.at("HOSTLARK_DISPLAY_NAME"), "alias of web1\nalias of db\nalias of cache22");
        EXPECT_EQ(env.at("HOSTLARK_GROUP"), "lab");
        EXPECT_EQ(env.at("HOSTLARK_STATE"), "DOWN");
        EXPECT_EQ(env.at("HOSTLARK_PREVIOUS_STATE"), "UP");
        EXPECT_EQ(env.at("HOSTLARK_LATENCY_MS"), "");
        EXPECT_EQ(env.at("HOSTLARK_LOSS_PCT"), "");
        EXPECT_EQ(env.at("HOSTLARK_SINCE"), "2024-05-01 12:00:02");
        EXPECT_EQ(env.at("HOSTLARK_TIME"), "2024-05-01 12:00:17");
    }
    // Hosts that came from different states share none.
    changes[1].previous_state = "DEGRADED";
    EXPECT_EQ(as_map(command_environment(grouped_notice(changes))).at("HOSTLARK_PREVIOUS_STATE"),
              "");
}

TEST(CommandResult, Texts) {
    using platform::CommandEnd;
    struct Case {
        platform::Result<CommandEnd> end;
        std::string expected;
    };
    // The command's output follows the exit code only when there is some, and without its control
    // characters: the ESC goes and "[2J" stays as plain text. The 10 seconds come from the second
    // argument of command_result_text.
    const std::vector<Case> cases = {
        {CommandEnd{CommandEnd::Kind::Exited, 0, ""}, "exit 0"},
        {CommandEnd{CommandEnd::Kind::Exited, 3, "no route\x1b[2J"}, "exit 3: no route[2J"},
        {CommandEnd{CommandEnd::Kind::Exited, 1, ""}, "exit 1"},
        {CommandEnd{CommandEnd::Kind::TimedOut, 0, ""}, "timed out after 10 s"},
        {CommandEnd{CommandEnd::Kind::Signalled, 0, ""}, "killed by a signal"},
        {platform::fail("batch files cannot be run: x.cmd"), "batch files cannot be run: x.cmd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(command_result_text(c.end, 10), c.expected);
}

}  // namespace
}  // namespace hostlark::alerts
