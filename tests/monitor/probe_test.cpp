#include "monitor/probe.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/defaults.h"
#include "support/test_support.h"

namespace hostlark {
namespace {

using testing::PathPrefix;
using testing::read_file;
using testing::TempDir;
using testing::write_file;
using testing::write_script;

TEST(ReadLatency, FirstMatchOfThePatternInStandardOutput) {
    const std::vector<std::pair<std::string, double>> cases{
        {"Reply from 8.8.8.8: bytes=32 time=14ms TTL=117", 14},
        {"Reply from 192.168.1.1: bytes=32 time<1ms TTL=64", 1},
        {"64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.106 ms", 0.106},
        {"time=14 ms", 14},
        {"time=14\t ms", 14},
        {"time=0ms", 0},
        {"time=14.ms", 14},
        {"time=.5ms", 0.5},
        {"time=1.2.3ms", 0},
        {"time=.ms", 0},
        {"Antwort von 8.8.8.8: Bytes=32 Zeit=14ms TTL=117", 0},
        {"TIME=14ms", 0},
        {"time = 14ms", 0},
        {"time=14", 0},
        {"", 0},
        {"time=3ms\ntime=20ms\n", 3},
        {"time=abc ms time=9ms", 9},
        {"R\xe9ponse de 8.8.8.8\xff: temps time=7ms", 7},
    };
    for (const auto& [text, latency] : cases)
        EXPECT_DOUBLE_EQ(read_latency(text), latency) << text;
}

// Long runs once made the pattern match recurse until the stack ran out.
TEST(ReadLatency, LongRunsAreReadWithoutRecursion) {
    EXPECT_DOUBLE_EQ(read_latency("time=1" + std::string(50'000, ' ') + "ms"), 1);
    EXPECT_DOUBLE_EQ(read_latency("time=" + std::string(30'000, '7')), 0);
    EXPECT_DOUBLE_EQ(read_latency("time=0." + std::string(30'000, '5') + "ms"), 5.0 / 9);
    EXPECT_DOUBLE_EQ(
        read_latency(std::string(30'000, '.') + "time=" + std::string(30'000, '.') + "ms time=2ms"),
        0);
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

TEST_F(FakePing, UpOnlyOnExitCodeZeroAndLatencyOnlyFromStandardOutput) {
    struct Case {
        const char* name;
        std::string out, err;
        int code;
        bool up;
        double latency;
    };
    const std::vector<Case> cases{
        {"reply", "Reply from 8.8.8.8: bytes=32 time=14ms TTL=117\n", "", 0, true, 14},
        {"less than", "Reply from 10.0.0.1: bytes=32 time<1ms TTL=64\n", "", 0, true, 1},
        {"timed out", "Request timed out.\n", "", 1, false, 0},
        {"failure ignores output", "time=14ms\n", "", 2, false, 0},
        {"empty output", "", "", 0, true, 0},
        {"match only on stderr", "no reply line\n", "time=5ms\n", 0, true, 0},
        {"several matches", "time=3ms\ntime=40ms\n", "", 0, true, 3},
        {"not a number", "time=1.2.3ms\n", "", 0, true, 0},
        // No reply takes longer than the 1 s time-out plus the grace the probe allows.
        {"longest measurable", "time=6000ms\n", "", 0, true, 6000},
        {"longer than measurable", "time=6000.5ms\n", "", 0, true, 0},
        {"beyond 64 bits", "time=99999999999999999999999ms\n", "", 0, true, 0},
        {"long blank run", "time=1" + std::string(50'000, ' ') + "ms\n", "", 0, true, 1},
        {"match past what is kept", std::string(PROBE_OUTPUT_LIMIT, 'x') + "time=3ms\n", "", 0,
         true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.out, c.err, c.code);
        auto result = run_probe("192.0.2.8", 1000);
        EXPECT_EQ(result.up, c.up);
        EXPECT_DOUBLE_EQ(result.latency_ms, c.latency);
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

// A ping that never ends (a name lookup that hangs) is killed after its time-out and a grace,
// and the host counts as down.
TEST(RunProbe, APingThatHangsIsKilledAndDown) {
    TempDir dir;
    write_script(dir.path(), "ping", "printf 'time=1ms\\n'\nexec sleep 60\n");
    PathPrefix path{dir.path()};
    EXPECT_EQ(probe_time_limit(100), std::chrono::milliseconds(100) + PROBE_GRACE);
    EXPECT_EQ(probe_time_limit(UINT64_MAX), std::chrono::milliseconds(INT32_MAX) + PROBE_GRACE);
    auto result = run_probe("192.0.2.1", 100);
    EXPECT_FALSE(result.up);
    EXPECT_EQ(result.latency_ms, 0);
}

}  // namespace
}  // namespace hostlark
