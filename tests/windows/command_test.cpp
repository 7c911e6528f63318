#include "platform/command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/windows/win32.h"
#include "support/test_support.h"
#include "windows/support.h"

namespace hostlark::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using hostlark::testing::helper;
using hostlark::testing::lines_of;
using hostlark::testing::read_file;
using hostlark::testing::ScopedEnv;
using hostlark::testing::ScopedWorkingDirectory;
using hostlark::testing::TempDir;
using hostlark::testing::write_file;
using Kind = CommandEnd::Kind;

constexpr auto LONG_ENOUGH = 60s;

std::string child() {
    return path_to_utf8(helper("hostlark_child"));
}

// Batch files go to cmd.exe, which expands %variables% inside their arguments: refused
// whatever the case of the extension, however the name is spelled and however it is found, and
// nothing of them runs.
TEST(RunCommand, RefusesBatchFiles) {
    TempDir dir;
    const auto marker = dir / "ran";
    const std::string body = "@echo off\r\necho ran > \"" + path_to_utf8(marker) + "\"\r\n";
    for (const char* name : {"a.bat", "b.cmd", "C.BAT", "d.Cmd"})
        write_file(dir / name, body);
    const std::string folder = path_to_utf8(dir.path());
    ScopedEnv path("PATH", folder + ";" + std::getenv("PATH"));
    const std::vector<std::string> names{
        folder + "\\a.bat", folder + "\\b.cmd", folder + "\\C.BAT", folder + "\\d.Cmd",
        // Windows opens these as a.bat.
        folder + "\\a.bat.", folder + "\\a.bat  ", folder + "\\a.bat. .",
        // Found on PATH.
        "a.bat", "b.cmd", "C.BAT", "d.cmd"};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        auto end = run_command({name, "%PATH%"}, {{"HL_CMD", "x"}}, LONG_ENOUGH);
        ASSERT_FALSE(end.has_value());
        EXPECT_EQ(end.error().text,
                  name +
                      ": batch files (.bat, .cmd) cannot be run safely as commands: cmd.exe "
                      "would expand variables inside their arguments; name an .exe instead");
    }
    EXPECT_FALSE(fs::exists(marker));
}

// The pairs reach the program over an inherited variable of the same name, whatever its case:
// the child writes its arguments to the file its environment names.
TEST(RunCommand, TheEnvironmentPairsReachTheProgram) {
    TempDir dir;
    const auto inherited_file = dir / "inherited";
    const auto pair_file = dir / "pair";
    ScopedEnv inherited("HOSTLARK_CHILD_ARGS_FILE", path_to_utf8(inherited_file));
    const std::vector<std::string> args{"exit:0", "a b", "\"quoted\"", "%PATH%", "tail\\", ""};
    std::vector<std::string> command{child()};
    command.insert(command.end(), args.begin(), args.end());
    auto end =
        run_command(command, {{"hostlark_child_args_file", path_to_utf8(pair_file)}}, LONG_ENOUGH);
    ASSERT_TRUE(end.has_value()) << end.error().text;
    EXPECT_EQ(end->kind, Kind::Exited);
    EXPECT_EQ(end->exit_code, 0);
    EXPECT_FALSE(fs::exists(inherited_file));
    std::string expected;
    for (const auto& a : args)
        expected += a + "\n";
    EXPECT_EQ(read_file(pair_file), expected);
}

TEST(RunCommand, ReportsTheExitCodeAndTheFirstErrorLine) {
    struct Case {
        std::string arg;
        int code;
        std::string line;
    };
    const std::vector<Case> cases{
        {"exit:0", 0, ""},
        {"exit:5", 5, ""},
        {"fail:it went wrong", 9, "it went wrong"},
        // Far more than the pipe holds: the child is never blocked by it.
        {"flood:3000000", 0, std::string(300, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        auto end = run_command({child(), c.arg}, {}, LONG_ENOUGH);
        ASSERT_TRUE(end.has_value()) << end.error().text;
        EXPECT_EQ(end->kind, Kind::Exited);
        EXPECT_EQ(end->exit_code, c.code);
        EXPECT_EQ(end->first_error_line, c.line);
    }
}

// A copy planted in the working directory or beside this program is never found, however PATH
// names the working directory; the same program in an absolute PATH folder is.
TEST(RunCommand, ANameIsLookedUpOnAbsolutePathFoldersOnly) {
    TempDir cwd, bin;
    fs::copy_file(helper("hostlark_child"), cwd / "hl-cmd-probe.exe");
    fs::create_directory(cwd / "sub");
    fs::copy_file(helper("hostlark_child"), cwd / "sub" / "hl-cmd-probe.exe");
    ScopedWorkingDirectory in(cwd.path());
    for (const std::string path : {".", ";.;sub;", ".\\;sub\\"}) {
        SCOPED_TRACE("PATH=" + path);
        ScopedEnv env("PATH", path + ";" + std::getenv("PATH"));
        for (const char* name : {"hl-cmd-probe", "hl-cmd-probe.exe", "hostlark_child"}) {
            auto end = run_command({name, "exit:7"}, {}, LONG_ENOUGH);
            ASSERT_FALSE(end.has_value()) << name;
            EXPECT_EQ(end.error().text, std::string(name) + ": not found on PATH");
        }
    }

    fs::copy_file(helper("hostlark_child"), bin / "hl-cmd-probe.exe");
    ScopedEnv env("PATH", ".;" + path_to_utf8(bin.path()) + ";" + std::getenv("PATH"));
    const auto args_file = cwd / "args";
    auto end = run_command({"hl-cmd-probe", "exit:7"},
                           {{"HOSTLARK_CHILD_ARGS_FILE", path_to_utf8(args_file)}}, LONG_ENOUGH);
    ASSERT_TRUE(end.has_value()) << end.error().text;
    EXPECT_EQ(end->exit_code, 7);
    EXPECT_EQ(read_file(args_file), "exit:7\n");
}

TEST(RunCommand, FailsCleanlyOnWhatIsNoProgram) {
    TempDir dir;
    fs::create_directory(dir / "folder.exe");
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{}, "no command"},
        {{""}, "no command"},
        {{path_to_utf8(dir / "folder.exe")}, "not a regular file"},
        {{path_to_utf8(dir / "missing.exe")}, "missing.exe"},
        {{"hl-cmd-no-such-program"}, "hl-cmd-no-such-program: not found on PATH"},
        {{child() + ":stream"}, "stream"},
    };
    for (const auto& [command, holds] : cases) {
        SCOPED_TRACE(holds);
        auto end = run_command(command, {}, LONG_ENOUGH);
        ASSERT_FALSE(end.has_value());
        EXPECT_NE(end.error().text.find(holds), std::string::npos) << end.error().text;
    }
}

// Past the limit the child ends with what it started.
TEST(RunCommand, ATimeOutEndsTheWholeJob) {
    TempDir dir;
    const auto pid_file = dir / "pid";
    auto end = run_command({child(), "spawn:" + path_to_utf8(pid_file)}, {}, 1000ms);
    ASSERT_TRUE(end.has_value()) << end.error().text;
    EXPECT_EQ(end->kind, Kind::TimedOut);

    std::ifstream in(pid_file);
    DWORD grandchild = 0;
    ASSERT_TRUE(in >> grandchild);
    windows::UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, grandchild));
    // Gone, or ending: the job was ended as a whole.
    if (process) {
        EXPECT_EQ(::WaitForSingleObject(process.get(), 10'000), WAIT_OBJECT_0);
    }

    auto hung = run_command({child(), "sleep"}, {}, 300ms);
    ASSERT_TRUE(hung.has_value()) << hung.error().text;
    EXPECT_EQ(hung->kind, Kind::TimedOut);
}

// The command's end is the child's own: what it left running with its error stream open
// neither holds the result back to the limit nor is ended with it.
TEST(RunCommand, EndsWithTheChildWhateverItLeftRunning) {
    TempDir dir;
    const auto pid_file = dir / "pid";
    auto end = run_command({child(), "leave:" + path_to_utf8(pid_file)}, {}, LONG_ENOUGH);
    std::ifstream in(pid_file);
    DWORD left = 0;
    in >> left;
    windows::UniqueHandle process(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, left));
    const bool still_running = process && ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
    if (process) ::TerminateProcess(process.get(), 1);

    ASSERT_TRUE(end.has_value()) << end.error().text;
    EXPECT_EQ(end->kind, Kind::Exited);
    EXPECT_EQ(end->exit_code, 4);
    EXPECT_EQ(end->first_error_line, "leaving");
    EXPECT_TRUE(still_running) << "what the command left running was ended with it";
}

}  // namespace
}  // namespace hostlark::platform
