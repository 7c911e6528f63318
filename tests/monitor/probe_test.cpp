#include "monitor/probe.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/defaults.h"
#include "monitor/ping_output.h"
#include "support/ping_outputs.h"
#include "support/test_support.h"

namespace hostlark {
namespace {

using testing::PathPrefix;
using testing::read_file;
using testing::TempDir;
using testing::write_file;
using testing::write_script;

TEST(ReadPingOutput, WindowsPingInSeveralLanguages) {
    testing::expect_read_as_listed(testing::windows_ping_outputs());
}

TEST(ReadPingOutput, IputilsPing) {
    testing::expect_read_as_listed(testing::iputils_ping_outputs());
}

TEST(ReadPingOutput, ReplyLinesByTheirShape) {
    struct Case {
        std::string out;
        bool replied;
        double latency;
    };
    const std::vector<Case> cases{
        {"Reply from 8.8.8.8: bytes=32 time=14ms TTL=117", true, 14},
        // A time alone makes a reply line, whatever word stands before it.
        {"time=14ms", true, 14},
        {"Zeit=14ms", true, 14},
        {"time=14 ms", true, 14},
        {"time=14\t ms", true, 14},
        {"time=0ms", true, 0},
        {"time=14.ms", true, 14},
        {"time=.5ms", true, 0.5},
        // Under the number: half of it, so that "<1" stays under a millisecond.
        {"time<1ms", true, 0.5},
        {"time<10ms", true, 5},
        // A unit in another code page follows the number at once (CP866 "время=14мс").
        {"\xa2\xe0\xa5\xac\xef=14\xac\xe1", true, 14},
        {"octets=32 \xa2\xe0\xa5\xac\xef", false, 0},
        // The last time of the line: "bytes=32" has no unit, and the first may be no number.
        {"bytes=32 time=14ms TTL=117", true, 14},
        {"time=abc ms time=9ms", true, 9},
        {std::string(30'000, '.') + "time=" + std::string(30'000, '.') + "ms time=2ms", true, 2},
        // A TTL makes a reply line even when its time cannot be read.
        {"Reply from 8.8.8.8: bytes=32 time=1.2.3ms TTL=117", true, 0},
        {"TTL=5", true, 0},
        // Not times: no number, no unit, or blanks after "=" as the statistics print them.
        {"time=1.2.3ms", false, 0},
        {"time=.ms", false, 0},
        {"time=14", false, 0},
        {"time=14msec", false, 0},
        {"time = 14ms", false, 0},
        {"    Minimum = 14ms, Maximum = 14ms, Average = 14ms", false, 0},
        // ICMP errors and a TTL that is not "TTL=" and a number.
        {"Reply from 10.0.0.1: TTL expired in transit.", false, 0},
        {"Reply from 192.168.1.5: Destination host unreachable.", false, 0},
        {"TTL=", false, 0},
        {"xTTL=5", false, 0},
        {"", false, 0},
        // Only the first reply line counts, wherever it stands.
        {"time=3ms\ntime=20ms\n", true, 3},
        {"Request timed out.\r\nReply from ::1: time=4ms \r\ntime=9ms\r\n", true, 4},
        {"time=4ms\r", true, 4},
        {"R\x82ponse de 8.8.8.8 : octets=32 temps=7 ms TTL=117", true, 7},
    };
    for (const auto& c : cases) {
        const PingReply reply = read_ping_output(c.out);
        EXPECT_EQ(reply.replied, c.replied) << ::testing::PrintToString(c.out);
        EXPECT_DOUBLE_EQ(reply.latency_ms, c.latency) << ::testing::PrintToString(c.out);
    }
}

// Long runs of digits, blanks or dots once made a recursive matcher overflow the stack.
TEST(ReadPingOutput, LongRunsAreReadAsAnyOther) {
    EXPECT_DOUBLE_EQ(read_ping_output("time=1" + std::string(50'000, ' ') + "ms").latency_ms, 1);
    EXPECT_FALSE(read_ping_output("time=" + std::string(30'000, '7')).replied);
    EXPECT_DOUBLE_EQ(read_ping_output("time=0." + std::string(30'000, '5') + "ms").latency_ms,
                     5.0 / 9);
}

// Several echo requests: every reply line in the order it came, with its time when it has one,
// and the count ping says it sent where it says so.
TEST(ReadPingReplies, EveryReplyInArrivalOrder) {
    using Times = std::vector<std::optional<double>>;
    struct Case {
        const char* name;
        std::string out;
        Times replies;
        std::optional<std::uint64_t> transmitted;
    };
    const std::optional<double> none;
    const std::vector<Case> cases{
        {"iputils, the third of five lost",
         "PING 192.0.2.1 (192.0.2.1) 56(84) bytes of data.\n"
         "64 bytes from 192.0.2.1: icmp_seq=1 ttl=64 time=10.2 ms\n"
         "64 bytes from 192.0.2.1: icmp_seq=2 ttl=64 time=30.5 ms\n"
         "64 bytes from 192.0.2.1: icmp_seq=4 ttl=64 time=12 ms\n"
         "64 bytes from 192.0.2.1: icmp_seq=5 ttl=64 time=11.1 ms\n"
         "\n"
         "--- 192.0.2.1 ping statistics ---\n"
         "5 packets transmitted, 4 received, 20% packet loss, time 803ms\n"
         "rtt min/avg/max/mdev = 10.200/15.950/30.500/8.199 ms\n",
         {10.2, 30.5, 12, 11.1},
         5},
        // A second answer to one request is no reply of its own, whatever its time.
        {"iputils, a duplicate",
         "PING 192.0.2.1 (192.0.2.1) 56(84) bytes of data.\n"
         "64 bytes from 192.0.2.1: icmp_seq=1 ttl=64 time=4.1 ms\n"
         "64 bytes from 192.0.2.1: icmp_seq=1 ttl=64 time=9.9 ms (DUP!)\n"
         "64 bytes from 192.0.2.1: icmp_seq=2 ttl=64 time=4.3 ms\n"
         "\n"
         "--- 192.0.2.1 ping statistics ---\n"
         "2 packets transmitted, 2 received, +1 duplicates, 0% packet loss, time 201ms\n",
         {4.1, 4.3},
         2},
        {"iputils, an ICMP error between replies",
         "64 bytes from 192.0.2.1: icmp_seq=1 ttl=64 time=4 ms\n"
         "From 192.0.2.254 icmp_seq=2 Destination Host Unreachable\n"
         "64 bytes from 192.0.2.1: icmp_seq=3 ttl=64 time=6 ms\n"
         "3 packets transmitted, 2 received, +1 errors, 33.3333% packet loss, time 402ms\n",
         {4, 6},
         3},
        {"iputils, every echo lost",
         "PING 192.0.2.1 (192.0.2.1) 56(84) bytes of data.\n"
         "\n"
         "--- 192.0.2.1 ping statistics ---\n"
         "3 packets transmitted, 0 received, 100% packet loss, time 409ms\n",
         {},
         3},
        {"BusyBox",
         "PING 127.0.0.1 (127.0.0.1): 56 data bytes\n"
         "64 bytes from 127.0.0.1: seq=0 ttl=64 time=0.063 ms\n"
         "64 bytes from 127.0.0.1: seq=1 ttl=64 time=0.101 ms\n"
         "\n"
         "--- 127.0.0.1 ping statistics ---\n"
         "2 packets transmitted, 2 packets received, 0% packet loss\n"
         "round-trip min/avg/max = 0.063/0.082/0.101 ms\n",
         {0.063, 0.101},
         2},
        {"Windows, English, one of four timed out",
         "\r\n"
         "Pinging 192.168.1.1 with 32 bytes of data:\r\n"
         "Reply from 192.168.1.1: bytes=32 time=23ms TTL=117\r\n"
         "Request timed out.\r\n"
         "Reply from 192.168.1.1: bytes=32 time=25ms TTL=117\r\n"
         "Reply from 192.168.1.1: bytes=32 time<1ms TTL=117\r\n"
         "\r\n"
         "Ping statistics for 192.168.1.1:\r\n"
         "    Packets: Sent = 4, Received = 3, Lost = 1 (25% loss),\r\n"
         "Approximate round trip times in milli-seconds:\r\n"
         "    Minimum = 0ms, Maximum = 25ms, Average = 16ms\r\n",
         {23, 25, 0.5},
         std::nullopt},
        {"Windows, German, an ICMP error among the replies",
         "Antwort von 192.168.1.1: Bytes=32 Zeit=3ms TTL=64\r\n"
         "Antwort von 192.168.1.5: Zielhost nicht erreichbar.\r\n"
         "Antwort von 192.168.1.1: Bytes=32 Zeit=7ms TTL=64\r\n"
         "    Pakete: Gesendet = 3, Empfangen = 3, Verloren = 0\r\n",
         {3, 7},
         std::nullopt},
        // Shift-JIS: 192.168.1.1 からの応答: バイト数 =32 時間 =23ms TTL=117, and
        // 要求がタイムアウト しました。
        {"Windows, Japanese",
         "192.168.1.1 \x82\xa9\x82\xe7\x82\xcc\x89\x9e\x93\x9a: \x83o\x83"
         "C\x83g\x90\x94 =32 \x8e\x9e\x8a\xd4 =23ms TTL=117\r\n"
         "\x97v\x8b\x81\x82\xaa\x83^\x83"
         "C\x83\x80\x83"
         "A\x83"
         "E\x83g\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81"
         "B\r\n"
         "192.168.1.1 \x82\xa9\x82\xe7\x82\xcc\x89\x9e\x93\x9a: \x83o\x83"
         "C\x83g\x90\x94 =32 \x8e\x9e\x8a\xd4 =31ms TTL=117\r\n",
         {23, 31},
         std::nullopt},
        // CP866: Ответ от 192.168.1.1: число байт=32 время=23мс TTL=117, the second in under 1 ms.
        {"Windows, Russian",
         "\x8e\xe2\xa2\xa5\xe2 \xae\xe2 192.168.1.1: \xe7\xa8\xe1\xab\xae \xa1\xa0\xa9\xe2=32 "
         "\xa2\xe0\xa5\xac\xef=23\xac\xe1 TTL=117\r\n"
         "\x8e\xe2\xa2\xa5\xe2 \xae\xe2 192.168.1.1: \xe7\xa8\xe1\xab\xae \xa1\xa0\xa9\xe2=32 "
         "\xa2\xe0\xa5\xac\xef<1\xac\xe1 TTL=117\r\n",
         {23, 0.5},
         std::nullopt},
        // A reply whose time cannot be read still came.
        {"a reply without a time",
         "Reply from 8.8.8.8: bytes=32 time=1.2.3ms TTL=117\r\nReply from 8.8.8.8: time=4ms\r\n",
         {none, 4},
         std::nullopt},
        // Only a count at the start of the line, in those words, is the count sent.
        {"counts that are not the summary",
         "time=1 ms\n"
         "x 5 packets transmitted\n"
         "5 packets\n"
         "99999999999999999999999 packets transmitted, 1 received\n",
         {1},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PingReplies read = read_ping_replies(c.out);
        EXPECT_EQ(read.replies, c.replies);
        EXPECT_EQ(read.transmitted, c.transmitted);
        // The first reply is what one echo has always read.
        const PingReply first = read_ping_output(c.out);
        EXPECT_EQ(first.replied, !c.replies.empty());
        if (!c.replies.empty()) {
            EXPECT_DOUBLE_EQ(first.latency_ms, c.replies.front().value_or(0));
        }
    }
}

// A fake ping that records its arguments and every call, then answers with the output and
// exit code the test put beside it.
class FakePing : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string d = dir.path().string();
        write_script(dir.path(), "ping",
                     "printf '%s\\n' \"$@\" > '" + d +
                         "/args'\n"
                         "echo call >> '" +
                         d +
                         "/calls'\n"
                         "cat '" +
                         d +
                         "/out'\n"
                         "cat '" +
                         d +
                         "/err' >&2\n"
                         "exit $(cat '" +
                         d + "/code')\n");
        answer("", "", 0);
    }

    void answer(const std::string& out, const std::string& err, int code) {
        write_file(dir / "out", out);
        write_file(dir / "err", err);
        write_file(dir / "code", std::to_string(code));
    }

    std::vector<std::string> args() const {
        std::vector<std::string> lines;
        std::string text = read_file(dir / "args");
        for (std::size_t pos = 0; pos < text.size();) {
            auto end = text.find('\n', pos);
            lines.push_back(text.substr(pos, end - pos));
            pos = end + 1;
        }
        return lines;
    }

    TempDir dir;
    PathPrefix path{dir.path()};
};

TEST_F(FakePing, UpOnExitCodeZeroAndAReplyOnStandardOutput) {
    struct Case {
        const char* name;
        std::string out, err;
        int code;
        bool up;
        double latency;
    };
    const std::vector<Case> cases{
        {"reply", "Reply from 8.8.8.8: bytes=32 time=14ms TTL=117\n", "", 0, true, 14},
        {"under a millisecond", "Reply from 10.0.0.1: bytes=32 time<1ms TTL=64\n", "", 0, true,
         0.5},
        {"timed out", "Request timed out.\n", "", 1, false, 0},
        {"failure ignores output", "time=14ms\n", "", 2, false, 0},
        {"no output", "", "", 0, false, 0},
        {"reply only on standard error", "no reply line\n", "time=5ms\n", 0, false, 0},
        {"several replies", "time=3ms\ntime=40ms\n", "", 0, true, 3},
        {"time not a number", "Reply from 8.8.8.8: bytes=32 time=1.2.3ms TTL=117\n", "", 0, true,
         0},
        // No reply takes longer than the 1 s time-out plus the grace the probe allows.
        {"longest measurable", "time=6000ms\n", "", 0, true, 6000},
        {"longer than measurable", "time=6000.5ms\n", "", 0, true, 0},
        {"beyond 64 bits", "time=99999999999999999999999ms\n", "", 0, true, 0},
        {"long blank run", "time=1" + std::string(50'000, ' ') + "ms\n", "", 0, true, 1},
        {"reply past what is kept", std::string(PROBE_OUTPUT_LIMIT, 'x') + "\ntime=3ms\n", "", 0,
         false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.out, c.err, c.code);
        auto result = run_probe("192.0.2.8", 1000);
        EXPECT_EQ(result.up, c.up);
        EXPECT_DOUBLE_EQ(result.latency_ms, c.latency);
    }
}

// Up only with exit code 0 and an echo reply: Windows ping ends with 0 after an ICMP error
// too ("Destination host unreachable"), and its reply lines may be in any language.
TEST_F(FakePing, UpOnlyWhenPingPrintedAnEchoReply) {
    for (const auto* outputs :
         {&testing::windows_ping_outputs(), &testing::iputils_ping_outputs()}) {
        for (const auto& o : *outputs) {
            SCOPED_TRACE(o.name);
            answer(o.out, "", o.exit_code);
            auto result = run_probe("192.0.2.8", 1000);
            EXPECT_EQ(result.up, o.exit_code == 0 && o.replied);
            EXPECT_DOUBLE_EQ(result.latency_ms, result.up ? o.latency_ms : 0);
            // A reply does not make up for a failed run.
            if (o.replied) {
                answer(o.out, "", 1);
                EXPECT_FALSE(run_probe("192.0.2.8", 1000).up);
            }
        }
    }
}

TEST_F(FakePing, PassesTheHostAsOneArgumentAfterTheOptions) {
    answer("time=2ms\n", "", 0);
    auto result = run_probe("my host, \"quoted\"", 1500);
    EXPECT_TRUE(result.up);
    EXPECT_EQ(args(), (std::vector<std::string>{"-n", "-c", "1", "-W", "1.500", "--",
                                                "my host, \"quoted\""}));
}

// With several echoes: up on any reply, the latency the median of the replies' times, at most
// one reply a request counted, and sent as ping says it where it says so.
TEST_F(FakePing, SeveralEchoesCountRepliesAndTakeTheirMedian) {
    using Times = std::vector<double>;
    struct Case {
        const char* name;
        std::string out;
        int code;
        std::uint32_t echoes;
        bool up;
        double latency;
        std::uint32_t sent, received;
        Times times;
    };
    const std::string summary_5_4 = "5 packets transmitted, 4 received, 20% packet loss\n";
    const std::vector<Case> cases{
        {"one of five lost",
         "icmp_seq=1 time=10 ms\nicmp_seq=2 time=30 ms\nicmp_seq=4 time=12 ms\n"
         "icmp_seq=5 time=11 ms\n" +
             summary_5_4,
         0, 5, true, 11.5, 5, 4, Times{10, 30, 12, 11}},
        {"an odd count of replies", "time=9 ms\ntime=1 ms\ntime=5 ms\n", 0, 3, true, 5, 3, 3,
         Times{9, 1, 5}},
        {"no summary: sent as asked", "time=2 ms\n", 0, 4, true, 2, 4, 1, Times{2}},
        // A duplicate is no second reply, and more reply lines than requests count once each.
        {"a duplicate", "time=2 ms\ntime=50 ms (DUP!)\ntime=4 ms\n", 0, 3, true, 3, 3, 2,
         Times{2, 4}},
        {"more replies than requests", "time=1 ms\ntime=2 ms\ntime=3 ms\ntime=90 ms\n", 0, 3, true,
         2, 3, 3, Times{1, 2, 3}},
        {"ping stopped early and says so",
         "time=1 ms\ntime=3 ms\n2 packets transmitted, 2 received\n", 0, 4, true, 2, 2, 2,
         Times{1, 3}},
        {"a count ping cannot have sent", "time=1 ms\n7 packets transmitted, 1 received\n", 0, 3,
         true, 1, 3, 1, Times{1}},
        {"a reply without a time", "Reply: bytes=32 time=x TTL=5\ntime=6 ms\ntime=8 ms\n", 0, 3,
         true, 7, 3, 3, Times{6, 8}},
        {"every echo lost", "3 packets transmitted, 0 received, 100% packet loss\n", 1, 3, false, 0,
         3, 0, Times{}},
        {"replies but a failed run", "time=1 ms\ntime=2 ms\n", 1, 2, false, 0, 2, 0, Times{}},
        // A time no ping of this limit can have measured: the reply came, its time did not.
        {"a time beyond the limit", "time=3 ms\ntime=99999 ms\n", 0, 2, true, 3, 2, 2, Times{3}},
        {"none asked for is one", "time=3 ms\ntime=4 ms\n", 0, 0, true, 3, 1, 1, Times{3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.out, "", c.code);
        const ProbeResult result = run_probe("192.0.2.8", 1000, c.echoes);
        EXPECT_EQ(result.up, c.up);
        EXPECT_DOUBLE_EQ(result.latency_ms, c.latency);
        EXPECT_EQ(result.sent, c.sent);
        EXPECT_EQ(result.received, c.received);
        EXPECT_EQ(result.reply_times_ms, c.times);
    }
}

TEST_F(FakePing, AsksForTheEchoesAFifthOfASecondApart) {
    answer("time=2 ms\n", "", 0);
    EXPECT_TRUE(run_probe("my host", 1500, 3).up);
    EXPECT_EQ(args(), (std::vector<std::string>{"-n", "-c", "3", "-i", "0.2", "-W", "1.500", "--",
                                                "my host"}));
    // A name ping would misread is refused with every echo lost, and ping never runs.
    std::filesystem::remove(dir / "calls");
    const ProbeResult refused = run_probe("-f", 1000, 4);
    EXPECT_FALSE(refused.up);
    EXPECT_EQ(refused.sent, 4u);
    EXPECT_EQ(refused.received, 0u);
    EXPECT_FALSE(std::filesystem::exists(dir / "calls"));
}

// Each further echo gives the run its time-out and a second more; no count overflows the sum.
TEST(RunProbe, TheTimeLimitGrowsWithTheEchoes) {
    using std::chrono::milliseconds;
    EXPECT_EQ(probe_time_limit(1000, 1), milliseconds(1000) + PROBE_GRACE);
    EXPECT_EQ(probe_time_limit(1000, 0), milliseconds(1000) + PROBE_GRACE);
    EXPECT_EQ(probe_time_limit(1000, 5), milliseconds(1000 + 4 * 2000) + PROBE_GRACE);
    EXPECT_EQ(probe_time_limit(250, 20), milliseconds(250 + 19 * 1250) + PROBE_GRACE);
    EXPECT_EQ(probe_time_limit(UINT64_MAX, MAX_ECHOES),
              milliseconds(std::int64_t{INT32_MAX} + 19 * (std::int64_t{INT32_MAX} + 1000)) +
                  PROBE_GRACE);
}

// The system's ping takes several echoes from a user without privileges; only the loopback.
TEST(RunProbe, SystemPingOfLoopbackAnswersEveryEcho) {
    if (!std::filesystem::exists("/usr/bin/ping") && !std::filesystem::exists("/bin/ping"))
        GTEST_SKIP() << "no system ping";
    testing::ScopedEnv path("PATH", "/usr/bin:/bin");
    const ProbeResult result = run_probe("127.0.0.1", 1000, 3);
    EXPECT_TRUE(result.up);
    EXPECT_EQ(result.sent, 3u);
    EXPECT_EQ(result.received, 3u);
    ASSERT_EQ(result.reply_times_ms.size(), 3u);
    for (double t : result.reply_times_ms)
        EXPECT_LT(t, 1000);
}

// ping would read these as options, or as a name cut at the NUL; and no name longer than a
// DNS name can be is a host.
TEST_F(FakePing, HostsPingWouldMisreadRunNothing) {
    answer("time=2ms\n", "", 0);
    for (const std::string& host :
         {std::string("-f"), std::string("--help"), std::string("-c 100 8.8.8.8"), std::string("-"),
          std::string("multi\0zzz", 9), std::string("\0", 1),
          std::string(MAX_HOST_NAME_BYTES + 1, 'a'), std::string(50'000, 'a')}) {
        SCOPED_TRACE(::testing::PrintToString(host.substr(0, 20)) + ", " +
                     std::to_string(host.size()) + " bytes");
        EXPECT_FALSE(ping_may_take(host));
        auto result = run_probe(host, 1000);
        EXPECT_FALSE(result.up);
        EXPECT_EQ(result.latency_ms, 0);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "calls"));

    // A dash elsewhere in the name is ordinary, and so is a name of the greatest length.
    EXPECT_TRUE(ping_may_take("my-host"));
    EXPECT_TRUE(ping_may_take(std::string(MAX_HOST_NAME_BYTES, 'a')));
    EXPECT_TRUE(run_probe("my-host", 1000).up);
    EXPECT_EQ(read_file(dir / "calls"), "call\n");
    const std::string longest(MAX_HOST_NAME_BYTES, 'a');
    EXPECT_TRUE(run_probe(longest, 1000).up);
    EXPECT_EQ(args().back(), longest);
}

TEST(RunProbe, MissingPingIsDown) {
    TempDir empty;
    testing::ScopedEnv path("PATH", empty.path().string());
    auto result = run_probe("127.0.0.1", 1000);
    EXPECT_FALSE(result.up);
    EXPECT_EQ(result.latency_ms, 0);
}

// The only real ping in the tests, and only ever at the loopback address.
TEST(RunProbe, SystemPingOfLoopbackIsUp) {
    if (!std::filesystem::exists("/usr/bin/ping") && !std::filesystem::exists("/bin/ping"))
        GTEST_SKIP() << "no system ping";
    testing::ScopedEnv path("PATH", "/usr/bin:/bin");
    auto result = run_probe("127.0.0.1", 1000);
    EXPECT_TRUE(result.up);
    // iputils prints the round trip with three decimals; the loopback answers well within
    // the time-out.
    EXPECT_GT(result.latency_ms, 0);
    EXPECT_LT(result.latency_ms, 1000);
}

// A ping that does not end in time (a name lookup that hangs) is killed after its time-out
// and a grace, and the host counts as down, even when it closed its outputs and later ends
// with 0.
TEST(RunProbe, APingThatHangsIsKilledAndDown) {
    EXPECT_EQ(probe_time_limit(100), std::chrono::milliseconds(100) + PROBE_GRACE);
    EXPECT_EQ(probe_time_limit(UINT64_MAX), std::chrono::milliseconds(INT32_MAX) + PROBE_GRACE);
    const std::string reply = "printf '64 bytes from 192.0.2.1: icmp_seq=1 ttl=64 time=1 ms\\n'\n";
    const std::vector<std::pair<const char*, std::string>> cases{
        {"outputs open", reply + "exec sleep 60\n"},
        {"outputs closed", reply + "exec >&- 2>&-\nsleep 8\nexit 0\n"},
    };
    for (const auto& [name, script] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        write_script(dir.path(), "ping", script);
        PathPrefix path{dir.path()};
        auto result = run_probe("192.0.2.1", 100);
        EXPECT_FALSE(result.up);
        EXPECT_EQ(result.latency_ms, 0);
    }
}

}  // namespace
}  // namespace hostlark
