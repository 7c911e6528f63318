#pragma once

#include <string_view>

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
// The first reply line counts, and its latency is its last time.
PingReply read_ping_output(std::string_view stdout_bytes);

}  // namespace hostlark
