#include "platform/console.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/windows/console_failures.h"
#include "platform/windows/win32.h"
#include "windows/support.h"

namespace hostlark::platform {
namespace {

using hostlark::testing::helper;
using hostlark::testing::lines_of;
using windows::UniqueHandle;

struct ChildRun {
    std::string out;
    std::string err;
};

std::string read_all(HANDLE pipe) {
    std::string bytes;
    char buf[4096];
    DWORD n = 0;
    while (::ReadFile(pipe, buf, sizeof buf, &n, nullptr) && n > 0)
        bytes.append(buf, n);
    return bytes;
}

// The helper's "console" mode with a pipe for standard input, as mintty and Git Bash start
// a program. Its outputs are small enough for a pipe's buffer, so they are read one after
// the other once it has ended.
std::optional<ChildRun> run_with_piped_input() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    UniqueHandle in_read, in_write, out_read, out_write, err_read, err_write;
    if (!::CreatePipe(in_read.out(), in_write.out(), &inherit, 0) ||
        !::CreatePipe(out_read.out(), out_write.out(), &inherit, 0) ||
        !::CreatePipe(err_read.out(), err_write.out(), &inherit, 0))
        return std::nullopt;
    for (HANDLE ours : {in_write.get(), out_read.get(), err_read.get()})
        ::SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read.get();
    startup.hStdOutput = out_write.get();
    startup.hStdError = err_write.get();
    const std::wstring program = helper("hostlark_child").native();
    std::wstring line = L"\"" + program + L"\" console";
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                          nullptr, nullptr, &startup, &info))
        return std::nullopt;
    UniqueHandle process(info.hProcess), thread(info.hThread);
    in_read.reset();
    out_write.reset();
    err_write.reset();
    ::WaitForSingleObject(process.get(), 60000);
    return ChildRun{read_all(out_read.get()), read_all(err_read.get())};
}

// What "The handle is invalid" never told: what is wrong and what to do about it. A failure
// on a console written as UTF-16 cannot be read back here; to a pipe it is UTF-8.
TEST(Console, AnInputThatIsNoConsoleSaysWhatIsWrongAndWhatToDo) {
    auto piped = run_with_piped_input();
    ASSERT_TRUE(piped);
    EXPECT_EQ(lines_of(piped->out).at(1),
              "failed to use the console: standard input is a pipe, not a console (mintty and "
              "Git Bash give one); run hostlark in Windows Terminal or a console window, or "
              "through winpty (winpty hostlark)");
    EXPECT_EQ(piped->err, "Error: caf\xC3\xA9 \xE2\x82\xAC\r\n");

    // run_captured gives the NUL device.
    auto redirected = run_captured(path_to_utf8(helper("hostlark_child")), {"console"});
    ASSERT_TRUE(redirected);
    EXPECT_EQ(lines_of(redirected->stdout_bytes).at(1),
              "failed to use the console: standard input is not a console; run hostlark in "
              "Windows Terminal or a console window, with its input not redirected");
}

// Consoles that wine cannot play: the legacy console and Windows before 10 version 1511
// refuse the escape sequences mode as an invalid parameter.
TEST(Console, FailureTextsSayWhatIsWrongAndWhatToDo) {
    struct Case {
        platform::Error error;
        std::string text;
    };
    const Case cases[] = {
        {windows::no_escape_sequences(ERROR_INVALID_PARAMETER),
         "failed to use the console: it cannot show colours or move the cursor, as it takes no "
         "escape sequences (the legacy console, or Windows older than 10 version 1511); turn "
         "off \"Use legacy console\" in the window's properties, or use Windows Terminal"},
        {windows::no_escape_sequences(ERROR_ACCESS_DENIED),
         "failed to use the console: it cannot show colours or move the cursor, as it refused "
         "escape sequences (" +
             windows::describe_error(ERROR_ACCESS_DENIED) +
             "); use Windows Terminal, or a console of Windows 10 version 1511 or later"},
        {windows::no_console_input(FILE_TYPE_DISK),
         "failed to use the console: standard input is not a console; run hostlark in Windows "
         "Terminal or a console window, with its input not redirected"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.text, c.text);
}

}  // namespace
}  // namespace hostlark::platform
