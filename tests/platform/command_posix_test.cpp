/*
 * Runs real scripts and programs through run_command and checks what reaches them, how their end
 * is reported and what is left of them afterwards. Scripts live in temporary directories and
 * answer through files there, because their standard output goes to the null device; standard
 * error comes back only as its first line. A run that could not start is an error in the Result,
 * while a bad exit, a signal or a time-out is a CommandEnd. The process checks read Linux's /proc.
 */
#include "platform/command.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace hostlark::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using hostlark::testing::read_file;
using hostlark::testing::ScopedEnv;
using hostlark::testing::TempDir;
using hostlark::testing::write_file;
using hostlark::testing::write_script;
using Kind = CommandEnd::Kind;

// Far more than the scripts need, so that only a command that hangs reaches it. It must stay below
// the 30 seconds of the sleep in EndsWithTheCommandWhateverItLeftRunning, which relies on the
// limit coming first.
constexpr auto LONG_ENOUGH = 20s;

// Runs `body` as a script of its own, named by its absolute path, with `args`.
Result<CommandEnd> run_script(const TempDir& dir, const std::string& body,
                              std::vector<std::string> args = {}, const EnvironmentPairs& env = {},
                              std::chrono::milliseconds limit = LONG_ENOUGH) {
    write_script(dir.path(), "script", body);
    // The path goes in front, so the caller's first argument is $1 in the script. The vector was
    // taken by value, and the caller's own list stays as it was.
    args.insert(args.begin(), (dir / "script").string());
    return run_command(args, env, limit);
}

// Whether `pid` has ended within a few seconds; a zombie has, as it waits for whoever
// adopted it.
bool ends_soon(pid_t pid) {
    // The first three fields of the stat file are the pid, the name in parentheses and the state
    // letter. Reading them with >> needs a name without blanks. Once the process is gone the file
    // does not open, the reads fail and the answer is false.
    auto alive = [&] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string number, name, state;
        return stat >> number >> name >> state && state != "Z";
    };
    const auto give_up = std::chrono::steady_clock::now() + 5s;
    while (alive() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(20ms);
    // Asked afresh, as the loop also ends when the 5 seconds are over and the process still runs.
    return !alive();
}

// Gives 0 when the file is missing or holds no number. Callers must check for that before sending
// a signal, since kill() with pid 0 signals the caller's whole process group.
pid_t read_pid(const fs::path& file) {
    std::ifstream in(file);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

// Changes the current directory of the whole test process, and so of the commands it starts, until
// the end of the scope. Declare it after the TempDir it enters: destruction runs in reverse, so
// the process leaves the directory before that is removed.
class ScopedCwd {
  public:
    explicit ScopedCwd(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~ScopedCwd() { fs::current_path(old_); }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

  private:
    fs::path old_;
};

TEST(RunCommand, TheEnvironmentPairsReachTheProgramOverInheritedOnes) {
    TempDir dir;
    ScopedEnv inherited("HL_CMD_INHERITED", "old");
    ScopedEnv kept("HL_CMD_KEPT", "kept");
    const auto out = dir / "env";
    // printf repeats its format for each of its four values, so the empty variable gives an empty
    // line. The closing 1 is grep's count of HL_CMD_INHERITED entries in what env prints: the new
    // value stands alone, without the old one beside it.
    auto end = run_script(
        dir,
        "printf '%s\\n' \"$HL_CMD_NEW\" \"$HL_CMD_INHERITED\" \"$HL_CMD_KEPT\" "
        "\"$HL_CMD_EMPTY\" > \"$1\"; env | grep -c '^HL_CMD_INHERITED=' >> \"$1\"",
        {out.string()}, {{"HL_CMD_NEW", "a b"}, {"HL_CMD_INHERITED", "new"}, {"HL_CMD_EMPTY", ""}});
    ASSERT_TRUE(end.has_value()) << end.error().text;
    EXPECT_EQ(end->kind, Kind::Exited);
    EXPECT_EQ(end->exit_code, 0);
    EXPECT_EQ(read_file(out), "a b\nnew\nkept\n\n1\n");
}

TEST(RunCommand, ReportsHowItEndedAndTheFirstErrorLine) {
    struct Case {
        const char* name;
        std::string body;
        Kind kind;
        // The exit status for Exited, the signal's number for Signalled: a script that runs kill
        // -9 on itself gives 9.
        int code;
        std::string line;
    };
    // The first error line is cut at 300 bytes, but reading must go on beyond that. In the flood
    // 3000000 bytes arrive without a line end; if reading stopped at 300, the pipe would fill up,
    // the writer would block and exit code 5 would never come.
    const std::vector<Case> cases{
        {"success", "exit 0", Kind::Exited, 0, ""},
        {"exit code", "echo first >&2; echo second >&2; exit 3", Kind::Exited, 3, "first"},
        {"CRLF", "printf 'bad thing\\r\\nmore' >&2; exit 1", Kind::Exited, 1, "bad thing"},
        {"standard output is not the error", "echo out; exit 2", Kind::Exited, 2, ""},
        // Far more than a pipe holds: the command must never block on it.
        {"a flood", "head -c 3000000 /dev/zero | tr '\\000' e >&2; exit 5", Kind::Exited, 5,
         std::string(300, 'e')},
        {"a signal", "echo dying >&2; kill -9 $$", Kind::Signalled, SIGKILL, "dying"},
        {"a signal of its own choice", "kill -TERM $$", Kind::Signalled, SIGTERM, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto end = run_script(dir, c.body);
        ASSERT_TRUE(end.has_value()) << end.error().text;
        EXPECT_EQ(end->kind, c.kind);
        EXPECT_EQ(end->exit_code, c.code);
        EXPECT_EQ(end->first_error_line, c.line);
    }
}

TEST(RunCommand, StandardInputAndOutputAreTheNullDevice) {
    TempDir dir;
    const auto out = dir / "fds";
    // readlink inherits the script's standard input, so /proc/self shows the right one. Its own
    // output is the pipe of $( ), however, so descriptor 1 is looked up under $$, which remains
    // the script's pid there. The bare cat ends at once on the null device; on an input held open
    // it would wait until the time limit.
    auto end = run_script(dir,
                          "i=$(readlink /proc/self/fd/0); o=$(readlink /proc/$$/fd/1); "
                          "printf '%s\\n' \"$i\" \"$o\" > \"$1\"; cat; exit 0",
                          {out.string()});
    ASSERT_TRUE(end.has_value()) << end.error().text;
    EXPECT_EQ(end->exit_code, 0);
    EXPECT_EQ(read_file(out), "/dev/null\n/dev/null\n");
}

// A command past its limit ends with everything it started, even what no longer holds its
// standard error; nothing it left behind acts later.
TEST(RunCommand, ATimeOutKillsTheWholeProcessGroup) {
    struct Case {
        const char* name;
        std::string body;
    };
    // Each body starts a subshell, writes its pid to $1 and lets it touch $2 after a second. With
    // its error stream closed, the command gives the reader an end of file while it still runs,
    // which must not pass for its end. With TERM ignored, a setting the subshell inherits, only a
    // signal that cannot be ignored stops them.
    const std::vector<Case> cases{
        {"sleeping", "(sleep 1; touch \"$2\"; sleep 60) & echo $! > \"$1\"; sleep 60"},
        {"with its error stream closed",
         "exec 2>&-; (sleep 1; touch \"$2\"; sleep 60) & echo $! > \"$1\"; sleep 60"},
        {"ignoring SIGTERM",
         "trap '' TERM; (sleep 1; touch \"$2\"; sleep 60) & echo $! > \"$1\"; wait"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto pid_file = dir / "pid";
        const auto marker = dir / "marker";
        // The 300 ms must leave the script time to write the pid file and yet end well before the
        // subshell's one second. The marker can then appear only if the subshell outlived the
        // limit.
        auto end = run_script(dir, c.body, {pid_file.string(), marker.string()}, {}, 300ms);
        ASSERT_TRUE(end.has_value()) << end.error().text;
        EXPECT_EQ(end->kind, Kind::TimedOut);
        const pid_t grandchild = read_pid(pid_file);
        ASSERT_GT(grandchild, 0);
        EXPECT_TRUE(ends_soon(grandchild)) << grandchild << " outlived the time limit";
        // Waits past the moment at which a surviving subshell would have touched the marker;
        // looking earlier would prove nothing.
        std::this_thread::sleep_for(1500ms);
        EXPECT_FALSE(fs::exists(marker));
    }
}

// The command's end is its own: what it leaves running with its error stream open neither
// holds the result back to the limit nor hides what it wrote.
TEST(RunCommand, EndsWithTheCommandWhateverItLeftRunning) {
    TempDir dir;
    const auto pid_file = dir / "pid";
    // The sleep inherits the error stream and keeps its pipe open for 30 seconds after the script
    // has gone. Waiting for end of file would run into the 20-second limit and give TimedOut in
    // place of Exited with 4.
    auto end = run_script(dir, "sleep 30 & echo $! > \"$1\"; echo leaving >&2; exit 4",
                          {pid_file.string()});
    const pid_t left = read_pid(pid_file);
    // Done before the first ASSERT, which would leave the test and the sleep running.
    if (left > 0) ::kill(left, SIGKILL);
    ASSERT_TRUE(end.has_value()) << end.error().text;
    EXPECT_EQ(end->kind, Kind::Exited);
    EXPECT_EQ(end->exit_code, 4);
    EXPECT_EQ(end->first_error_line, "leaving");
}

// Neither an argument nor an environment value is ever read as shell syntax.
TEST(RunCommand, NoShellReadsTheArgumentsOrTheEnvironment) {
    TempDir dir;
    const std::string x = (dir / "x").string();
    const std::string y = (dir / "y").string();
    // A shell reading these would create x or y, split "a b", expand the star or lose the empty
    // string.
    const std::vector<std::string> args{
        "$(touch " + x + ")", "; touch " + y, "`touch " + x + "`", "a b", "'\"", "*", "", "-n"};
    const auto out = dir / "out";
    // The output file goes first. The script saves it and shifts it away, so that "$@" holds just
    // the arguments under test.
    std::vector<std::string> all{out.string()};
    all.insert(all.end(), args.begin(), args.end());
    // The brackets make the borders visible: "a b" must come out as [a b], not as [a][b], and the
    // empty argument as [].
    auto end = run_script(dir, "f=$1; shift; printf '[%s]' \"$@\" \"$HL_CMD_V\" > \"$f\"", all,
                          {{"HL_CMD_V", "$(touch " + x + "); touch " + y}});
    ASSERT_TRUE(end.has_value()) << end.error().text;
    EXPECT_EQ(end->exit_code, 0);
    std::string expected;
    for (const auto& a : args)
        expected += "[" + a + "]";
    expected += "[$(touch " + x + "); touch " + y + "]";
    EXPECT_EQ(read_file(out), expected);
    EXPECT_FALSE(fs::exists(x));
    EXPECT_FALSE(fs::exists(y));

    // The same without a script in between. What echo prints is discarded, so the missing files
    // are the evidence here.
    auto echo = run_command({"/bin/echo", "; touch " + y, "$(touch " + x + ")"}, {}, LONG_ENOUGH);
    ASSERT_TRUE(echo.has_value()) << echo.error().text;
    EXPECT_EQ(echo->exit_code, 0);
    EXPECT_FALSE(fs::exists(x));
    EXPECT_FALSE(fs::exists(y));
}

// A copy planted in the current directory is never found, however PATH names that directory;
// the same program in an absolute PATH directory is.
TEST(RunCommand, ANameIsLookedUpOnAbsolutePathDirectoriesOnly) {
    TempDir cwd, bin;
    const auto marker = cwd / "ran";
    // $0 is the path the script was started by, so the marker tells not only that a copy ran but
    // which one.
    const std::string body = "echo \"$0\" > \"" + marker.string() + "\"; exit 7";
    write_script(cwd.path(), "hl-cmd-probe", body);
    fs::create_directory(cwd / "sub");
    write_script(cwd / "sub", "hl-cmd-probe", body);
    ScopedCwd in(cwd.path());
    // By the POSIX convention an empty PATH entry means the current directory. It occurs here as
    // an empty PATH, as a leading, trailing or doubled colon, and next to the spelled-out relative
    // forms.
    for (const std::string path : {"", ":", ".", "sub", ":.:sub:", "./:sub/", "/nonexistent::."}) {
        SCOPED_TRACE("PATH=" + path);
        ScopedEnv env("PATH", path);
        auto end = run_command({"hl-cmd-probe"}, {}, LONG_ENOUGH);
        ASSERT_FALSE(end.has_value());
        EXPECT_EQ(end.error().text, "hl-cmd-probe: not found on PATH");
        EXPECT_FALSE(fs::exists(marker));
    }

    write_script(bin.path(), "hl-cmd-probe", body);
    // The "." comes first and must be passed over, although a copy lies there. The slash after the
    // directory must not be doubled: the marker is compared with a path that has a single one
    // before the name.
    ScopedEnv env("PATH", ".:" + bin.path().string() + "/:/bin");
    auto end = run_command({"hl-cmd-probe"}, {}, LONG_ENOUGH);
    ASSERT_TRUE(end.has_value()) << end.error().text;
    EXPECT_EQ(end->exit_code, 7);
    EXPECT_EQ(read_file(marker), (bin / "hl-cmd-probe").string() + "\n");

    // A name with a slash is the caller's own choice of file, relative ones included.
    fs::remove(marker);
    auto relative = run_command({"./hl-cmd-probe"}, {}, LONG_ENOUGH);
    ASSERT_TRUE(relative.has_value()) << relative.error().text;
    // The name reaches the program as it was given, not made absolute. It is found because the
    // current directory is still the one with the planted copy.
    EXPECT_EQ(read_file(marker), "./hl-cmd-probe\n");
}

// The lookup passes over a directory or a file it could not run and finds the program in a
// later PATH directory.
TEST(RunCommand, TheLookupSkipsWhatCannotBeRun) {
    TempDir first, second, third;
    // Directories usually carry execute permission, so a check of permission alone would choose
    // this one. The two files exit with 1 and 9, which tells them apart.
    fs::create_directory(first / "hl-cmd-probe");
    write_file(second / "hl-cmd-probe", "#!/bin/sh\nexit 1\n");  // not executable
    write_script(third.path(), "hl-cmd-probe", "exit 9");
    ScopedEnv env(
        "PATH", first.path().string() + ":" + second.path().string() + ":" + third.path().string());
    auto end = run_command({"hl-cmd-probe"}, {}, LONG_ENOUGH);
    ASSERT_TRUE(end.has_value()) << end.error().text;
    EXPECT_EQ(end->exit_code, 9);
}

TEST(RunCommand, FailsCleanlyOnWhatIsNoProgram) {
    TempDir dir;
    // The content is a valid script, so only the missing execute permission can make it fail.
    write_file(dir / "plain", "#!/bin/sh\nexit 0\n");
    ::chmod((dir / "plain").c_str(), 0644);
    fs::create_directory(dir / "folder");
    struct Case {
        const char* name;
        std::vector<std::string> command;
        std::string message_holds;
    };
    // Each of these must come back as an error, not as a CommandEnd with a bad exit code, and the
    // message has to name the path or the reason.
    const std::vector<Case> cases{
        {"no command", {}, "no command"},
        {"an empty name", {""}, "no command"},
        {"a directory", {(dir / "folder").string()}, "not a regular file"},
        {"not executable", {(dir / "plain").string()}, (dir / "plain").string()},
        {"missing", {(dir / "missing").string()}, (dir / "missing").string()},
        {"not on PATH", {"hl-cmd-no-such-program"}, "hl-cmd-no-such-program: not found on PATH"},
        {"a NUL in an argument", {"/bin/true", std::string("a\0b", 3)}, "NUL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto end = run_command(c.command, {}, LONG_ENOUGH);
        ASSERT_FALSE(end.has_value());
        EXPECT_NE(end.error().text.find(c.message_holds), std::string::npos) << end.error().text;
    }
    // The program could run; the '=' in the variable's name alone must stop it.
    auto bad_env = run_command({"/bin/true"}, {{"A=B", "c"}}, LONG_ENOUGH);
    EXPECT_FALSE(bad_env.has_value());
}

}  // namespace
}  // namespace hostlark::platform
