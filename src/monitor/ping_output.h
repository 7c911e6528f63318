#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace hostlark {

// What one run of ping printed about its echo request.
struct PingReply {
    bool replied = false;   // an echo reply line was read
    double latency_ms = 0;  // its round trip; 0 when the line gave none
};

// Reads ping's standard output as bytes, whatever the language and code page it was printed
// in (Windows prints in the console's OEM code page, never UTF-8), by the shape of its lines:
//
// - A time is "=" or "<" followed at once by a number and its unit: "ms" (blanks may stand
//   between), or a unit in another alphabet right after the number ("время=14мс"). "<N" is a
//   reply faster than N ms and reads as N / 2, so that "<1" stays under a millisecond.
// - A reply line carries a TTL ("TTL=117", as Windows prints IPv4 replies) or a time (as
//   Windows prints IPv6 replies and iputils every reply). ICMP errors ("Destination host
//   unreachable", "TTL expired in transit") and the statistics ("Minimum = 14ms") carry
//   neither, whatever their language.
//
// A reply's time is the last time of its line. iputils marks a second answer to one request
// "(DUP!)": such a line is no reply of its own.
//
// The first reply line.
PingReply read_ping_output(std::string_view stdout_bytes);

// Everything one run of ping printed about its echo requests.
struct PingReplies {
    // One entry per reply line, in the order they came, with the line's time when it gave one.
    std::vector<std::optional<double>> replies;
    // How many requests ping says it sent, where it says so in words read here: the summary
    // "5 packets transmitted" of iputils, BusyBox and the BSDs. Windows prints its summary in
    // the console's language, and sends every request it was asked to.
    std::optional<std::uint64_t> transmitted;
};
PingReplies read_ping_replies(std::string_view stdout_bytes);

}  // namespace hostlark
