#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "support/test_support.h"

namespace hostlark::platform {
namespace {

using hostlark::testing::TempDir;

std::optional<ProcessOutput> run_shell(const std::string& script,
                                       std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"-c", script, "sh"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_captured("sh", args);
}

struct ShellCase {
    const char* name;
    std::string script;
    int exit_code;
    std::string out;
    std::string err;
};

TEST(RunCaptured, CapturesBothStreamsAndTheExitCode) {
    const std::vector<ShellCase> cases{
        {"both streams", "printf out; printf err >&2", 0, "out", "err"},
        {"exit code", "printf partial; exit 3", 3, "partial", ""},
        {"killed by a signal", "printf x; kill -9 $$", -1, "x", ""},
        {"no output", "true", 0, "", ""},
        {"binary bytes", "printf 'a\\000b\\377'", 0, std::string("a\0b\xff", 4), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = run_shell(c.script);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->exit_code, c.exit_code);
        EXPECT_EQ(result->stdout_bytes, c.out);
        EXPECT_EQ(result->stderr_bytes, c.err);
    }
}

TEST(RunCaptured, PassesEachArgumentUnchanged) {
    const std::vector<std::string> args{"a b", "", "'\"$HOME", "-n", "--", "\xc3\xa9"};
    auto result = run_shell("for a in \"$@\"; do printf '[%s]' \"$a\"; done", args);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->stdout_bytes, "[a b][]['\"$HOME][-n][--][\xc3\xa9]");
}

// A reader that waits for one stream to end before reading the other deadlocks as soon as
// the child fills the other pipe; both orders are tried.
TEST(RunCaptured, DrainsLargeOutputOnBothStreams) {
    constexpr std::size_t SIZE = 1536 * 1024;
    const std::string make = "head -c " + std::to_string(SIZE) + " /dev/zero | tr '\\000' ";
    const std::vector<std::string> scripts{
        make + "e >&2; " + make + "o",
        make + "o; " + make + "e >&2",
    };
    for (const auto& script : scripts) {
        SCOPED_TRACE(script);
        auto result = run_shell(script);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->exit_code, 0);
        EXPECT_EQ(result->stdout_bytes, std::string(SIZE, 'o'));
        EXPECT_EQ(result->stderr_bytes, std::string(SIZE, 'e'));
    }
}

// Past the limit output is read and dropped: the child finishes as if it had been read whole.
TEST(RunCaptured, KeepsNoMoreThanTheOutputLimitOfEachStream) {
    const std::string script =
        "head -c 1000000 /dev/zero | tr '\\000' o; head -c 1000000 /dev/zero | tr '\\000' e >&2";
    auto result = run_captured("sh", {"-c", script}, std::nullopt, 1000);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exit_code, 0);
    EXPECT_EQ(result->stdout_bytes, std::string(1000, 'o'));
    EXPECT_EQ(result->stderr_bytes, std::string(1000, 'e'));
}

// Whether `pid` has ended within a few seconds. An orphan is reaped by whoever adopts it;
// gone or a zombie means it was killed.
bool ends_soon(pid_t pid) {
    auto alive = [&] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string number, name, state;
        return stat >> number >> name >> state && state != "Z";
    };
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (alive() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !alive();
}

// A child that hangs, or leaves something behind that keeps its pipes open, is killed with
// everything it started once its time is up.
TEST(RunCaptured, ATimeLimitKillsTheChildAndWhatItStarted) {
    TempDir dir;
    const auto pid_file = dir.path() / "pid";
    auto result = run_captured(
        "sh", {"-c", "sleep 60 & echo $! > \"$1\"; printf started; wait", "sh", pid_file.string()},
        std::chrono::milliseconds(300));
    EXPECT_FALSE(result.has_value());

    std::ifstream in(pid_file);
    pid_t grandchild = 0;
    ASSERT_TRUE(in >> grandchild);
    EXPECT_TRUE(ends_soon(grandchild)) << "sleep " << grandchild << " outlived the time limit";

    auto quick = run_captured("sh", {"-c", "printf done"}, std::chrono::milliseconds(10'000));
    ASSERT_TRUE(quick.has_value());
    EXPECT_EQ(quick->stdout_bytes, "done");
}

// The limit holds for the child's whole life, not only while its outputs are open: one that
// closes them and runs on is killed with what it started, and its late exit code 0 is never
// taken as its result.
TEST(RunCaptured, ATimeLimitEndsAChildThatClosedItsOutputs) {
    TempDir dir;
    const auto pid_file = dir.path() / "pids";
    auto result = run_captured("sh",
                               {"-c", "exec >&- 2>&-; sleep 30 & echo $$ $! > \"$1\"; wait; exit 0",
                                "sh", pid_file.string()},
                               std::chrono::milliseconds(2000));
    EXPECT_FALSE(result.has_value()) << "exit code " << result->exit_code;

    std::ifstream in(pid_file);
    pid_t child = 0, grandchild = 0;
    ASSERT_TRUE(in >> child >> grandchild);
    EXPECT_TRUE(ends_soon(child)) << "sh " << child << " outlived the time limit";
    EXPECT_TRUE(ends_soon(grandchild)) << "sleep " << grandchild << " outlived the time limit";
}

// The probe runs on a thread that blocks the terminal's signals; its child must not inherit
// that mask, or it could not be interrupted or ended like any other program.
TEST(RunCaptured, TheChildStartsWithNoSignalBlocked) {
    sigset_t block, saved;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGINT);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &saved), 0);
    auto result = run_shell("grep SigBlk /proc/self/status");
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->stdout_bytes, "SigBlk:\t0000000000000000\n");
}

TEST(RunCaptured, StandardInputIsTheNullDevice) {
    auto result = run_shell("readlink /proc/self/fd/0; cat; echo end");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->stdout_bytes, "/dev/null\nend\n");
}

TEST(RunCaptured, MissingProgramGivesNothing) {
    EXPECT_FALSE(run_captured("hostlark-no-such-program", {}).has_value());
    EXPECT_FALSE(run_captured("/nonexistent/dir/prog", {}).has_value());
}

// The descriptors `ls` sees in itself, by number, with what each one points to.
std::map<int, std::string> child_descriptors() {
    auto result = run_captured("ls", {"-l", "/proc/self/fd/"});
    EXPECT_TRUE(result.has_value());
    std::map<int, std::string> fds;
    if (!result) return fds;
    std::istringstream lines(result->stdout_bytes);
    for (std::string line; std::getline(lines, line);) {
        auto arrow = line.find(" -> ");
        if (arrow == std::string::npos) continue;
        auto number_start = line.rfind(' ', arrow - 1) + 1;
        fds[std::stoi(line.substr(number_start, arrow - number_start))] = line.substr(arrow + 4);
    }
    return fds;
}

TEST(RunCaptured, LeaksNoDescriptorIntoTheChild) {
    // One inheritable descriptor of our own, as a careless library might leave open.
    int inheritable[2];
    ASSERT_EQ(::pipe(inheritable), 0);
    auto fds = child_descriptors();
    ::close(inheritable[0]);
    ::close(inheritable[1]);

    ASSERT_TRUE(fds.count(0) && fds.count(1) && fds.count(2));
    EXPECT_EQ(fds[0], "/dev/null");
    EXPECT_EQ(fds[1].rfind("pipe:", 0), 0u) << fds[1];
    EXPECT_EQ(fds[2].rfind("pipe:", 0), 0u) << fds[2];
    EXPECT_NE(fds[1], fds[2]);
    for (const auto& [fd, target] : fds) {
        if (fd <= 2) continue;
        // Only the directory ls is listing.
        EXPECT_EQ(target.rfind("/fd"), target.size() - 3) << fd << " -> " << target;
    }
}

TEST(PingArguments, TimeoutInSecondsWithThreeDecimals) {
    const std::vector<std::pair<std::uint64_t, std::string>> cases{
        {1000, "1.000"},
        {1500, "1.500"},
        {999, "0.999"},
        {1, "0.001"},
        {0, "0.001"},
        {12345, "12.345"},
        {60000, "60.000"},
        // iputils refuses a wait beyond INT_MAX milliseconds and would fail every probe.
        {2147483647, "2147483.647"},
        {2147483648, "2147483.647"},
        {UINT64_MAX, "2147483.647"},
    };
    for (const auto& [ms, seconds] : cases) {
        EXPECT_EQ(ping_arguments("h", ms),
                  (std::vector<std::string>{"-n", "-c", "1", "-W", seconds, "--", "h"}))
            << ms;
    }
    EXPECT_EQ(ping_arguments("-bad host", 1000).back(), "-bad host");
}

// Several echoes: "-c" counts the requests, 0.2 s apart, each waiting its time-out; never "-w",
// which would make "-c" count replies. One echo is asked for as it always was.
TEST(PingArguments, SeveralEchoesAreCountedRequestsAFifthOfASecondApart) {
    const std::vector<std::pair<std::uint32_t, std::vector<std::string>>> cases{
        {0, {"-n", "-c", "1", "-W", "1.500", "--", "h"}},
        {1, {"-n", "-c", "1", "-W", "1.500", "--", "h"}},
        {2, {"-n", "-c", "2", "-i", "0.2", "-W", "1.500", "--", "h"}},
        {20, {"-n", "-c", "20", "-i", "0.2", "-W", "1.500", "--", "h"}},
    };
    for (const auto& [echoes, expected] : cases)
        EXPECT_EQ(ping_arguments("h", 1500, echoes), expected) << echoes;
}

// iputils reads every name after "--" as a name; a leading "-" is refused all the same, as on
// Windows, whose ping has no "--".
TEST(PingTakesAsOption, ALeadingDashOnly) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"-f", true}, {"--help", true}, {"-", true},    {"/t", false},
        {"/", false}, {"a-b", false},   {"a/b", false}, {"", false},
    };
    for (const auto& [host, option] : cases)
        EXPECT_EQ(ping_takes_as_option(host), option) << host;
}

std::optional<std::string> system_ping() {
    for (const char* p : {"/usr/bin/ping", "/bin/ping"})
        if (std::filesystem::exists(p)) return p;
    return std::nullopt;
}

// The installed iputils ping accepts the arguments, the shortest time-out included; only the
// local loopback is ever pinged.
TEST(PingArguments, SystemPingAcceptsThemOnLoopback) {
    auto ping = system_ping();
    if (!ping) GTEST_SKIP() << "no system ping";
    for (std::uint64_t ms :
         {std::uint64_t{0}, std::uint64_t{1000}, std::uint64_t{1500}, std::uint64_t{UINT64_MAX}}) {
        SCOPED_TRACE(ms);
        auto result = run_captured(*ping, ping_arguments("127.0.0.1", ms));
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->exit_code, 0) << result->stderr_bytes;
        EXPECT_NE(result->stdout_bytes.find("time="), std::string::npos) << result->stdout_bytes;
    }
}

}  // namespace
}  // namespace hostlark::platform
