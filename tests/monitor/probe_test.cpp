#include "monitor/probe.h"

#include <filesystem>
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
        auto result = run_probe(host, 1000);
        EXPECT_FALSE(result.up);
        EXPECT_EQ(result.latency_ms, 0);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "calls"));

    // A dash elsewhere in the name is ordinary, and so is a name of the greatest length.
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
