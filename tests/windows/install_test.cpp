#include "update/install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "platform/windows/detached_process.h"
#include "support/test_support.h"
#include "update/leftovers.h"
#include "update/updater_script.h"
#include "windows/powershell.h"
#include "windows/support.h"

namespace hostlark {
namespace {

namespace fs = std::filesystem;
using hostlark::testing::helper;
using hostlark::testing::lines_of;
using hostlark::testing::read_file;
using hostlark::testing::ScopedEnv;
using hostlark::testing::ScopedWorkingDirectory;
using hostlark::testing::TempDir;
using hostlark::testing::write_file;
using platform::path_to_utf8;

// A detached child is not waited for; its arguments file shows up once it has run.
std::vector<std::string> arguments_written_to(const fs::path& file) {
    for (int i = 0; i < 600 && !fs::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return fs::exists(file) ? lines_of(read_file(file)) : std::vector<std::string>{"(never ran)"};
}

TEST(StartDetached, TheChildRunsWithExactlyItsArguments) {
    TempDir dir;
    const fs::path args_file = dir / "args.txt";
    ScopedEnv env("HOSTLARK_CHILD_ARGS_FILE", path_to_utf8(args_file));
    const std::vector<std::string> args{"-File", "C:\\a b\\$(x) [1]\\caf\xC3\xA9.ps1", "",
                                        "trailing\\"};
    ASSERT_TRUE(platform::start_detached(helper("hostlark_child"), args));
    EXPECT_EQ(arguments_written_to(args_file), args);

    auto missing = platform::start_detached(dir / "no-such-program.exe", {});
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().text.empty());
}

// The child gets a console of its own, without a window, and not ours: whatever it does to
// its console cannot reach the one the user typed into. Under wine a program started
// without flags from a test that has no console has none either.
TEST(StartDetached, TheChildHasAConsoleOfItsOwnWithoutAWindow) {
    TempDir dir;
    const fs::path report = dir / "console.txt";
    ASSERT_TRUE(
        platform::start_detached(helper("hostlark_child"), {"console:" + path_to_utf8(report)}));
    const std::vector<std::string> lines = arguments_written_to(report);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines.front(), "no console");
    EXPECT_NE(lines.front(), "(never ran)");
    EXPECT_EQ(std::find(lines.begin(), lines.end(), std::to_string(::GetCurrentProcessId())),
              lines.end())
        << "it shares our console";
    EXPECT_EQ(lines.back(), "no window");
}

// A `.old` that another instance still runs cannot be removed; start-up leaves it and takes
// it on a later start, once nothing runs it.
TEST(TidyAfterUpdate, AnOldCopyGoesOnceNothingRunsIt) {
    TempDir dir;
    TempDir temp;
    const fs::path running = dir / "hostlark.exe";
    write_file(running, "new");
    const fs::path old_copy = dir / "hostlark.exe.old";
    fs::copy_file(helper("hostlark_child"), old_copy);
    std::wstring command_line = L"\"" + old_copy.native() + L"\" sleep";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(::CreateProcessW(old_copy.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0,
                                 nullptr, nullptr, &startup, &info));
    platform::windows::UniqueHandle process(info.hProcess);
    platform::windows::UniqueHandle thread(info.hThread);

    const auto now = std::chrono::system_clock::now();
    EXPECT_EQ(tidy_after_update(running, temp.path(), "0.2.0", now), std::nullopt);
    EXPECT_TRUE(fs::exists(old_copy)) << "removed while it runs";

    ::TerminateProcess(process.get(), 0);
    ASSERT_EQ(::WaitForSingleObject(process.get(), 10000), WAIT_OBJECT_0);
    EXPECT_EQ(tidy_after_update(running, temp.path(), "0.2.0", now), std::nullopt);
    EXPECT_FALSE(fs::exists(old_copy));
    EXPECT_EQ(read_file(running), "new");
}

// The script goes beside the running executable, and a powershell found on PATH (the only
// place a stand-in can be put that the lookup accepts) is started with the script.
TEST(InstallExecutable, WritesTheScriptBesideTheProgramAndStartsPowerShell) {
    hostlark::testing::HiddenSystemPowerShell hidden;
    if (!hidden.hidden()) GTEST_SKIP() << "the system's PowerShell would run the script";
    TempDir dir;
    const fs::path folder = dir / "app $(calc) [1] O'Neil \xE2\x80\x99 \xE6\x97\xA5\xE6\x9C\xAC";
    fs::create_directories(folder);
    const fs::path running = folder / "hostlark.exe";
    const fs::path extracted = dir / "work" / "hostlark.exe";
    write_file(running, "old");
    fs::create_directories(extracted.parent_path());
    write_file(extracted, "new");
    const fs::path script = folder / "hostlark-update.ps1";
    write_file(script, "an earlier, longer script" + std::string(8192, '.'));

    fs::create_directories(dir / "bin");
    fs::copy_file(helper("hostlark_child"), dir / "bin" / "powershell.exe");
    ScopedEnv path("PATH", path_to_utf8(dir / "bin") + ";" + std::getenv("PATH"));
    const fs::path args_file = dir / "args.txt";
    ScopedEnv env("HOSTLARK_CHILD_ARGS_FILE", path_to_utf8(args_file));

    auto installed = install_executable(extracted, running, "0.2.0");
    ASSERT_TRUE(installed) << installed.error().text;
    const std::string text = read_file(script);
    EXPECT_EQ(text, updater_script_file(path_to_utf8(running), path_to_utf8(extracted),
                                        path_to_utf8(running)));
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF") << "no byte-order mark";
    EXPECT_EQ(read_file(folder / HANDOVER_MARKER_NAME), "0.2.0");
    // No -WindowStyle: PowerShell has no window of its own to style, and given one it would
    // act on the console it started in.
    EXPECT_EQ(arguments_written_to(args_file),
              (std::vector<std::string>{"-NoProfile", "-ExecutionPolicy", "Bypass", "-File",
                                        path_to_utf8(script)}));
    // The script does the swap later; nothing is touched now.
    EXPECT_EQ(read_file(running), "old");
    EXPECT_EQ(read_file(extracted), "new");
}

// Without PowerShell the update cannot happen: it fails, and leaves no script behind, even
// with a powershell.exe in the working directory and beside the program.
TEST(InstallExecutable, WithoutPowerShellItFailsAndWritesNothing) {
    hostlark::testing::HiddenSystemPowerShell hidden;
    if (!hidden.hidden()) GTEST_SKIP() << "this system has PowerShell";
    TempDir dir;
    const fs::path running = dir / "hostlark.exe";
    write_file(running, "old");
    fs::copy_file(helper("hostlark_child"), dir / "powershell.exe");
    const fs::path beside_tests = helper("hostlark_child").parent_path() / "powershell.exe";
    fs::copy_file(helper("hostlark_child"), beside_tests, fs::copy_options::overwrite_existing);
    const fs::path args_file = dir / "args.txt";
    ScopedEnv env("HOSTLARK_CHILD_ARGS_FILE", path_to_utf8(args_file));
    ScopedWorkingDirectory cwd(dir.path());
    ScopedEnv path("PATH", std::string(".;") + std::getenv("PATH"));

    auto installed = install_executable(dir / "new.exe", running, "0.2.0");
    std::error_code ignored;
    fs::remove(beside_tests, ignored);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().text, "updater script failed: powershell not found");
    EXPECT_FALSE(fs::exists(dir / "hostlark-update.ps1"));
    EXPECT_FALSE(fs::exists(dir / HANDOVER_MARKER_NAME));
    EXPECT_FALSE(fs::exists(args_file));
}

// A folder that cannot take the script is the failure the dialog shows.
TEST(InstallExecutable, AScriptThatCannotBeWrittenFails) {
    TempDir dir;
    fs::create_directories(dir / "bin");
    fs::copy_file(helper("hostlark_child"), dir / "bin" / "powershell.exe");
    ScopedEnv path("PATH", path_to_utf8(dir / "bin") + ";" + std::getenv("PATH"));
    auto installed =
        install_executable(dir / "new.exe", dir / "no-such-folder" / "hostlark.exe", "0.2.0");
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().text.rfind("updater script failed: ", 0), 0u)
        << installed.error().text;
    EXPECT_GT(installed.error().text.size(), std::string("updater script failed: ").size());
}

// A PowerShell that is found but cannot be started runs no script: the update fails and
// leaves neither the script nor a note that it was handed over.
TEST(InstallExecutable, APowerShellThatCannotStartFails) {
    hostlark::testing::HiddenSystemPowerShell hidden;
    if (!hidden.hidden()) GTEST_SKIP() << "the system's PowerShell would be found first";
    TempDir dir;
    const fs::path running = dir / "hostlark.exe";
    write_file(running, "old");
    fs::create_directories(dir / "bin");
    write_file(dir / "bin" / "powershell.exe", "not a program");
    ScopedEnv path("PATH", path_to_utf8(dir / "bin") + ";" + std::getenv("PATH"));
    auto installed = install_executable(dir / "new.exe", running, "0.2.0");
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().text.rfind("updater script failed: ", 0), 0u)
        << installed.error().text;
    EXPECT_GT(installed.error().text.size(), std::string("updater script failed: ").size());
    EXPECT_FALSE(fs::exists(dir / "hostlark-update.ps1"));
    EXPECT_FALSE(fs::exists(dir / HANDOVER_MARKER_NAME));
    EXPECT_EQ(read_file(running), "old");
}

}  // namespace
}  // namespace hostlark
