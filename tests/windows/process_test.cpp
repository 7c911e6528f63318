#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "monitor/probe.h"
#include "platform/paths.h"
#include "platform/windows/win32.h"
#include "support/test_support.h"
#include "windows/support.h"

namespace hostlark::platform {
namespace {

namespace fs = std::filesystem;
using hostlark::testing::helper;
using hostlark::testing::lines_of;
using hostlark::testing::ScopedEnv;
using hostlark::testing::ScopedWorkingDirectory;
using hostlark::testing::TempDir;

std::optional<ProcessOutput> run_child(
    const std::vector<std::string>& args,
    std::optional<std::chrono::milliseconds> time_limit = std::nullopt) {
    return run_captured(path_to_utf8(helper("hostlark_child")), args, time_limit);
}

TEST(RunCaptured, EveryArgumentArrivesAsItWasGiven) {
    const std::vector<std::string> args{
        "plain",       "two words",        "",        "tab\there",  "a \"quoted\" word",
        "back\\slash", "trailing\\",       "end\\\\", "\\\"",       "\\\\\"x",
        "caf\xC3\xA9", "\xF0\x9F\x98\x80", "-n",      "semi;colon", "percent %PATH%",
    };
    auto output = run_child(args);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->exit_code, 0);
    auto lines = lines_of(output->stdout_bytes);
    EXPECT_EQ(lines, args);
}

TEST(RunCaptured, ExitCodeAndBothOutputsApart) {
    auto output = run_child({"exit:3"});
    ASSERT_TRUE(output);
    EXPECT_EQ(output->exit_code, 3);
    EXPECT_EQ(output->stdout_bytes, "exit:3\n");
    EXPECT_EQ(output->stderr_bytes, "");
}

TEST(RunCaptured, DrainsBothPipesAtOnce) {
    // Far more than a pipe holds: the child blocks on standard error until it is read, while
    // nothing has yet come on standard output.
    constexpr std::size_t SIZE = 1 << 20;
    auto output = run_child({"flood:" + std::to_string(SIZE)});
    ASSERT_TRUE(output);
    EXPECT_EQ(output->exit_code, 0);
    EXPECT_EQ(output->stderr_bytes.size(), SIZE);
    EXPECT_EQ(output->stdout_bytes.size(), SIZE + std::string("flood:1048576\n").size());

    // With a limit the rest is read and dropped: the child still runs to its end.
    auto capped = run_captured(path_to_utf8(helper("hostlark_child")),
                               {"flood:" + std::to_string(SIZE)}, std::nullopt, 65536);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->exit_code, 0);
    EXPECT_EQ(capped->stderr_bytes, std::string(65536, 'x'));
    EXPECT_EQ(capped->stdout_bytes.size(), 65536u);
}

TEST(RunCaptured, StandardInputIsEmpty) {
    auto output = run_child({"stdin"});
    ASSERT_TRUE(output);
    EXPECT_EQ(lines_of(output->stdout_bytes).at(1), "stdin held 0 bytes");
}

TEST(RunCaptured, OnlyThePipesAreInherited) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    windows::UniqueHandle event(::CreateEventW(&inheritable, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event);
    const auto value = reinterpret_cast<std::uintptr_t>(event.get());
    auto output = run_child({"handle:" + std::to_string(value)});
    ASSERT_TRUE(output);
    EXPECT_EQ(lines_of(output->stdout_bytes).at(1), "closed");
}

TEST(RunCaptured, NeverRunsAProgramFromTheWorkingDirectory) {
    TempDir dir;
    fs::copy_file(helper("hostlark_child"), dir / "ping.exe");
    fs::copy_file(helper("hostlark_child"), dir / "hostlark-planted.exe");
    ScopedWorkingDirectory cwd(dir.path());
    {
        ScopedEnv path("PATH", std::string(".;") + std::getenv("PATH"));
        // The planted ping would echo its arguments; the system's answers the request.
        auto output = run_captured("ping", ping_arguments("127.0.0.1", 1000));
        ASSERT_TRUE(output);
        EXPECT_EQ(output->stdout_bytes.find("-n\n1\n"), std::string::npos) << output->stdout_bytes;
        EXPECT_NE(output->stdout_bytes.find("127.0.0.1"), std::string::npos);
        EXPECT_FALSE(run_captured("hostlark-planted", {})) << "found through a relative PATH entry";
    }
    // The same folder named absolutely on PATH is an ordinary place to find programs.
    ScopedEnv path("PATH", path_to_utf8(dir.path()) + ";" + std::getenv("PATH"));
    auto found = run_captured("hostlark-planted", {"exit:7"});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->exit_code, 7);
}

TEST(RunCaptured, NeverRunsAProgramFromItsOwnFolder) {
    // hostlark_child.exe lies beside this test program, whose folder is not on PATH.
    ASSERT_TRUE(fs::exists(helper("hostlark_child")));
    EXPECT_FALSE(run_captured("hostlark_child", {}));
}

TEST(RunCaptured, AMissingProgramIsNothing) {
    EXPECT_FALSE(run_captured("hostlark-no-such-program", {}));
    EXPECT_FALSE(run_captured("C:\\no\\such\\folder\\program.exe", {}));
}

// A child that hangs, or leaves something behind that keeps its pipes open, is killed with
// everything it started once its time is up.
TEST(RunCaptured, ATimeLimitKillsTheChildAndWhatItStarted) {
    TempDir dir;
    const fs::path pid_file = dir / "pid";
    auto result =
        run_captured(path_to_utf8(helper("hostlark_child")), {"spawn:" + path_to_utf8(pid_file)},
                     std::chrono::milliseconds(1000));
    EXPECT_FALSE(result.has_value());

    std::ifstream in(pid_file);
    DWORD grandchild = 0;
    ASSERT_TRUE(in >> grandchild);
    windows::UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, grandchild));
    // Gone, or ending: the job was ended as a whole.
    if (process) {
        EXPECT_EQ(::WaitForSingleObject(process.get(), 10'000), WAIT_OBJECT_0);
    }

    auto hung = run_child({"sleep"}, std::chrono::milliseconds(300));
    EXPECT_FALSE(hung.has_value());
    auto quick = run_child({"exit:4"}, std::chrono::milliseconds(10'000));
    ASSERT_TRUE(quick.has_value());
    EXPECT_EQ(quick->exit_code, 4);
}

// The limit holds for the child's whole life, not only while its outputs are open: one that
// closes them and runs on is ended with its job, and its late exit code 0 is never taken as
// its result.
TEST(RunCaptured, ATimeLimitEndsAChildThatClosedItsOutputs) {
    TempDir dir;
    const fs::path pid_file = dir / "pid";
    auto result = run_child({"quiet:" + path_to_utf8(pid_file)}, std::chrono::milliseconds(2000));
    EXPECT_FALSE(result.has_value()) << "exit code " << result->exit_code;

    std::ifstream in(pid_file);
    DWORD child = 0;
    ASSERT_TRUE(in >> child);
    windows::UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, child));
    if (process) {
        EXPECT_EQ(::WaitForSingleObject(process.get(), 0), WAIT_OBJECT_0) << "still running";
    }
}

TEST(PingArguments, OneRequestWithTheTimeOutInMilliseconds) {
    EXPECT_EQ(ping_arguments("10.0.0.1", 1000),
              (std::vector<std::string>{"-n", "1", "-w", "1000", "10.0.0.1"}));
    // Within what ping takes: at least a millisecond, at most a 32-bit signed count.
    EXPECT_EQ(ping_arguments("my host", 0),
              (std::vector<std::string>{"-n", "1", "-w", "1", "my host"}));
    EXPECT_EQ(ping_arguments("h", 1ull << 40),
              (std::vector<std::string>{"-n", "1", "-w", "2147483647", "h"}));
}

// "-n" is the number of echo requests, each waiting "-w" for its reply.
TEST(PingArguments, SeveralEchoesAreTheRequestCount) {
    EXPECT_EQ(ping_arguments("10.0.0.1", 1000, 5),
              (std::vector<std::string>{"-n", "5", "-w", "1000", "10.0.0.1"}));
    EXPECT_EQ(ping_arguments("10.0.0.1", 1000, 0),
              (std::vector<std::string>{"-n", "1", "-w", "1000", "10.0.0.1"}));
}

// Windows ping reads "/" as well as "-" as the start of an option.
TEST(PingTakesAsOption, ALeadingDashOrSlash) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"-t", true}, {"/t", true},   {"/?", true},   {"-", true},
        {"/", true},  {"a-b", false}, {"a/b", false}, {"", false},
    };
    for (const auto& [host, option] : cases)
        EXPECT_EQ(ping_takes_as_option(host), option) << host;
}

// The only real ping here, and only ever at the loopback address.
TEST(RunProbe, SystemPingOfLoopbackIsUp) {
    auto result = run_probe("127.0.0.1", 1000);
    EXPECT_TRUE(result.up);
    EXPECT_GE(result.latency_ms, 0);
}

}  // namespace
}  // namespace hostlark::platform
