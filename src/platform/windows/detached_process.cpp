#include "platform/windows/detached_process.h"

#include "platform/windows/win32.h"

namespace hostlark::platform {

Result<void> start_detached(const std::filesystem::path& program,
                            const std::vector<std::string>& args) {
    std::wstring command_line;
    windows::append_quoted_argument(command_line, program.native());
    for (const auto& arg : args) {
        command_line += L' ';
        windows::append_quoted_argument(command_line, windows::to_utf16(arg));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // No handle is inherited: the child outlives us, and a pipe or file of ours held open in
    // it would keep that open too.
    if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                          CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info))
        return fail(windows::last_error());
    windows::UniqueHandle process(info.hProcess);
    windows::UniqueHandle thread(info.hThread);
    return {};
}

}  // namespace hostlark::platform
