#include "monitor/probe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "monitor/ping_output.h"
#include "platform/paths.h"
#include "support/ping_outputs.h"
#include "support/test_support.h"
#include "windows/support.h"

namespace hostlark {
namespace {

namespace fs = std::filesystem;
using testing::helper;
using testing::ScopedEnv;
using testing::TempDir;

TEST(ReadPingOutput, WindowsPingInSeveralLanguages) {
    testing::expect_read_as_listed(testing::windows_ping_outputs());
}

// A stand-in ping.exe that prints what the test put in a file, ends with the code it was
// given, and records its arguments when it runs. It is named by its path: a ping.exe on PATH
// would be passed over for the system's.
class StandInPing : public ::testing::Test {
  protected:
    StandInPing() { fs::copy_file(helper("hostlark_child"), dir / "ping.exe"); }

    ProbeResult probe(const std::string& host) { return run_probe(host, 1000, ping); }

    void answer(const std::string& out, int exit_code) {
        testing::write_file(dir / "out", out);
        fs::remove(dir / "args");
        code.emplace("HOSTLARK_CHILD_EXIT", std::to_string(exit_code));
    }

    bool ran() const { return fs::exists(dir / "args"); }

    TempDir dir;
    const std::string ping = platform::path_to_utf8(dir / "ping.exe");
    ScopedEnv output{"HOSTLARK_CHILD_OUTPUT", platform::path_to_utf8(dir / "out")};
    ScopedEnv args{"HOSTLARK_CHILD_ARGS_FILE", platform::path_to_utf8(dir / "args")};
    std::optional<ScopedEnv> code;
};

// Windows ping ends with 0 after an ICMP error too: only an echo reply, in whatever language
// it is printed, makes a host up.
TEST_F(StandInPing, UpOnlyForAnEchoReply) {
    for (const auto& o : testing::windows_ping_outputs()) {
        SCOPED_TRACE(o.name);
        answer(o.out, o.exit_code);
        const ProbeResult result = probe("127.0.0.1");
        EXPECT_TRUE(ran());
        EXPECT_EQ(result.up, o.exit_code == 0 && o.replied);
        EXPECT_DOUBLE_EQ(result.latency_ms, result.up ? o.latency_ms : 0);
    }
}

// Windows ping takes "/" as well as "-" for its options: "/t" would ping until the probe's
// limit, "/?" prints its help and ends with 0.
TEST_F(StandInPing, NamesPingWouldTakeForOptionsNeverReachIt) {
    answer(testing::windows_ping_outputs().front().out, 0);
    for (const std::string& host : {std::string("/t"), std::string("/?"), std::string("/n 5 x"),
                                    std::string("/"), std::string("-t"), std::string("-")}) {
        SCOPED_TRACE(host);
        fs::remove(dir / "args");
        const ProbeResult result = probe(host);
        EXPECT_FALSE(result.up);
        EXPECT_FALSE(ran());
    }
    // Elsewhere in a name either is ordinary.
    EXPECT_TRUE(probe("my-host/x").up);
    EXPECT_TRUE(ran());
}

}  // namespace
}  // namespace hostlark
