// Reading ping's output never fails, and reads it line by line: a line that is no echo reply
// changes nothing, only the first reply line counts, and CR LF reads as LF does.

#include <cmath>
#include <string>

#include "monitor/ping_output.h"
#include "support.h"

using namespace hostlark;
using fuzz::require;

namespace {

// Reads the input as it stands, then with this known reply line added, then with its line ends
// changed, and compares the results through same. The first reading is the reference and decides
// what the second must give.
constexpr std::string_view REPLY = "Reply from 192.0.2.1: bytes=32 time=7ms TTL=5";

// Latencies are compared exactly, without a tolerance, and a NaN would equal nothing, not even
// itself.
bool same(const PingReply& a, const PingReply& b) {
    return a.replied == b.replied && a.latency_ms == b.latency_ms;
}

std::string describe(const PingReply& r) {
    return (r.replied ? "reply, " : "no reply, ") + std::to_string(r.latency_ms) + " ms";
}

// A CR is added even where one already stands, so "a\r\nb" becomes "a\r\r\nb" and must still read
// alike.
std::string with_crlf(std::string_view text) {
    std::string out;
    // Text made only of line feeds doubles in size, which is the most it can grow.
    out.reserve(text.size() * 2);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view out = fuzz::as_text(data, size);
    const PingReply reply = read_ping_output(out);
    require(std::isfinite(reply.latency_ms) && reply.latency_ms >= 0,
            "a latency is a finite number of ms, or 0", describe(reply));
    require(reply.replied || reply.latency_ms == 0, "no reply, no latency", describe(reply));

    // The line break in front keeps the reply on a line of its own when the input stops in the
    // middle of one.
    const std::string out_then_reply = std::string(out) + "\n" + std::string(REPLY) + "\n";
    const PingReply followed = read_ping_output(out_then_reply);
    if (reply.replied) {
        require(same(followed, reply), "only the first reply line counts", describe(followed));
    } else {
        // The expected 7 is the time=7ms of the added line.
        require(same(followed, PingReply{true, 7}), "lines that are no reply change nothing",
                describe(followed));
    }

    const PingReply crlf = read_ping_output(with_crlf(out));
    require(same(crlf, reply), "CR LF reads as LF",
            describe(crlf) + " instead of " + describe(reply));
    return 0;
}
