#include "platform/command.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cwchar>
#include <filesystem>
#include <string_view>

#include "platform/command_parts.h"
#include "platform/paths.h"
#include "platform/windows/program_lookup.h"
#include "platform/windows/spawn.h"
#include "platform/windows/win32.h"

namespace hostlark::platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using windows::to_utf16;
using windows::to_utf8;
using windows::UniqueHandle;

constexpr std::string_view BATCH_REFUSED =
    ": batch files (.bat, .cmd) cannot be run safely as commands: cmd.exe would expand "
    "variables inside their arguments; name an .exe instead";

bool equal_ignoring_case(std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The file name as Windows opens it: trailing dots and spaces are dropped, so "x.bat. " is
// x.bat.
std::wstring opened_name(const fs::path& path) {
    std::wstring name = path.filename().native();
    while (!name.empty() && (name.back() == L'.' || name.back() == L' '))
        name.pop_back();
    return name;
}

// The full path of the program `name` names. One without a folder is looked up on PATH
// alone: neither the working directory nor our own folder, where CreateProcess would look
// first. Batch files are refused, however they are named: CreateProcess hands them to cmd.exe,
// which reads their arguments with its own rules and expands %variables% inside them.
Result<fs::path> resolve(const std::string& name) {
    const auto found = find_on_path(name);
    if (!found) return fail(name + ": not found on PATH");
    std::wstring full(MAX_PATH, L'\0');
    DWORD length =
        ::GetFullPathNameW(found->c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = ::GetFullPathNameW(found->c_str(), length, full.data(), nullptr);
    }
    if (length == 0 || length >= full.size()) return fail(windows::last_error(name));
    full.resize(length);
    const fs::path program(full);

    const std::wstring file = opened_name(program);
    const std::wstring_view extension =
        file.size() >= 4 ? std::wstring_view(file).substr(file.size() - 4) : std::wstring_view();
    if (equal_ignoring_case(extension, L".bat") || equal_ignoring_case(extension, L".cmd"))
        return fail(name + std::string(BATCH_REFUSED));
    // A stream of a file ("x.exe:s") is no program a user names; leave no way round the check.
    if (file.find(L':') != std::wstring::npos)
        return fail(name + ": a file's stream cannot be run as a command");

    const DWORD attributes = ::GetFileAttributesW(program.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return fail(windows::last_error(name));
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return fail(name + ": not a regular file");
    return program;
}

// Windows wants the names of an environment block in order, regardless of case.
Result<std::wstring> environment_block(const EnvironmentPairs& pairs) {
    std::vector<std::string> inherited;
    if (wchar_t* strings = ::GetEnvironmentStringsW()) {
        for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1)
            inherited.push_back(to_utf8(entry));
        ::FreeEnvironmentStringsW(strings);
    }
    auto merged = merged_environment(inherited, pairs, true);
    if (!merged) return fail(std::move(merged.error()));
    std::vector<std::wstring> entries;
    entries.reserve(merged->size());
    for (const auto& entry : *merged)
        entries.push_back(to_utf16(entry));
    const auto name_of = [](const std::wstring& entry) {
        return std::wstring_view(entry).substr(0, entry.find(L'=', 1));
    };
    std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
        const auto x = name_of(a), y = name_of(b);
        return ::CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(),
                                      static_cast<int>(y.size()), TRUE) == CSTR_LESS_THAN;
    });
    std::wstring block;
    for (const auto& entry : entries) {
        block += entry;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

// The command's standard error: a pipe whose reading end takes overlapped reads, so that one
// thread can wait for the process and the pipe at once, and stop reading when the process has
// ended even if something it left running still holds the writing end.
struct ErrorPipe {
    UniqueHandle read;
    UniqueHandle write;  // the child's end, inheritable
};

Result<ErrorPipe> make_error_pipe() {
    static std::atomic<unsigned> made{0};
    const std::wstring name =
        L"\\\\.\\pipe\\hostlark-command-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
        std::to_wstring(made.fetch_add(1)) + L"-" + std::to_wstring(::GetTickCount64());
    ErrorPipe pipe;
    // The first instance, so that no pipe made by someone else under this name is joined.
    pipe.read = UniqueHandle(::CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 4096, 0,
        nullptr));
    if (!pipe.read) return fail(windows::last_error("cannot make a pipe for a command"));
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    pipe.write = UniqueHandle(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!pipe.write) return fail(windows::last_error("cannot make a pipe for a command"));
    return pipe;
}

// Overlapped reads of the error pipe into `kept`, the first COMMAND_ERROR_KEPT bytes; the rest
// is read and dropped so that the child never waits on a full pipe. The buffer and the
// OVERLAPPED stay put while a read is under way, and the destructor waits out the last one.
class ErrorReader {
  public:
    ErrorReader(HANDLE pipe, std::string& kept)
        : pipe_(pipe), kept_(kept), event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        overlapped_.hEvent = event_.get();
        open_ = static_cast<bool>(event_);
        start();
    }
    ErrorReader(const ErrorReader&) = delete;
    ErrorReader& operator=(const ErrorReader&) = delete;
    ~ErrorReader() {
        if (!pending_) return;
        ::CancelIoEx(pipe_, &overlapped_);
        DWORD got = 0;
        ::GetOverlappedResult(pipe_, &overlapped_, &got, TRUE);
    }

    // Set when the read under way has finished; nothing while no read is under way.
    HANDLE event() const { return pending_ ? event_.get() : nullptr; }

    // Takes in a finished read, if there is one, and starts the next.
    void advance() {
        if (!pending_) return;
        DWORD got = 0;
        if (!::GetOverlappedResult(pipe_, &overlapped_, &got, FALSE)) {
            if (::GetLastError() == ERROR_IO_INCOMPLETE) return;
            pending_ = false;
            open_ = false;  // every writer closed its end
            return;
        }
        pending_ = false;
        keep(got);
        start();
    }

  private:
    void start() {
        while (open_) {
            ::ResetEvent(event_.get());
            if (!::ReadFile(pipe_, buf_, sizeof buf_, nullptr, &overlapped_)) {
                if (::GetLastError() == ERROR_IO_PENDING)
                    pending_ = true;
                else
                    open_ = false;
                return;
            }
            DWORD got = 0;
            if (!::GetOverlappedResult(pipe_, &overlapped_, &got, FALSE)) {
                open_ = false;
                return;
            }
            keep(got);
        }
    }

    void keep(DWORD got) {
        const std::size_t room = COMMAND_ERROR_KEPT - std::min(COMMAND_ERROR_KEPT, kept_.size());
        kept_.append(buf_, std::min<std::size_t>(room, got));
    }

    HANDLE pipe_;
    std::string& kept_;
    UniqueHandle event_;
    OVERLAPPED overlapped_{};
    char buf_[4096] = {};
    bool pending_ = false;
    bool open_ = false;
};

}  // namespace

Result<CommandEnd> run_command(const std::vector<std::string>& command,
                               const EnvironmentPairs& environment,
                               std::chrono::milliseconds time_limit) {
    const auto deadline = Clock::now() + time_limit;
    if (auto ok = check_arguments(command); !ok) return fail(std::move(ok.error()));
    auto program = resolve(command.front());
    if (!program) return fail(std::move(program.error()));
    auto env = environment_block(environment);
    if (!env) return fail(std::move(env.error()));
    std::wstring command_line;
    windows::append_quoted_argument(command_line, program->native());
    for (std::size_t i = 1; i < command.size(); ++i) {
        command_line += L' ';
        windows::append_quoted_argument(command_line, to_utf16(command[i]));
    }

    auto err_pipe = make_error_pipe();
    if (!err_pipe) return fail(std::move(err_pipe.error()));
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    constexpr DWORD SHARE = FILE_SHARE_READ | FILE_SHARE_WRITE;
    UniqueHandle null_input(
        ::CreateFileW(L"NUL", GENERIC_READ, SHARE, &inheritable, OPEN_EXISTING, 0, nullptr));
    UniqueHandle null_output(
        ::CreateFileW(L"NUL", GENERIC_WRITE, SHARE, &inheritable, OPEN_EXISTING, 0, nullptr));
    if (!null_input || !null_output) return fail(windows::last_error("cannot open NUL"));
    UniqueHandle job = windows::make_job();
    if (!job) return fail(windows::last_error("cannot make a job for a command"));
    windows::InheritOnly inherit({null_input.get(), null_output.get(), err_pipe->write.get()});
    if (inherit.get() == nullptr) return fail(windows::last_error("cannot limit inheritance"));

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = null_input.get();
    startup.StartupInfo.hStdOutput = null_output.get();
    startup.StartupInfo.hStdError = err_pipe->write.get();
    startup.lpAttributeList = inherit.get();
    PROCESS_INFORMATION info{};
    // A console of its own that nobody sees: nothing it writes to a console lands on our
    // screen, and no window flashes up. Suspended until it is in the job, so that nothing it
    // starts escapes the time limit.
    if (!::CreateProcessW(program->c_str(), command_line.data(), nullptr, nullptr, TRUE,
                          EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED | CREATE_NO_WINDOW |
                              CREATE_UNICODE_ENVIRONMENT,
                          env->data(), nullptr, &startup.StartupInfo, &info))
        return fail(windows::last_error("cannot start " + path_to_utf8(*program)));
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    if (!::AssignProcessToJobObject(job.get(), process.get()) ||
        ::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        const Error error = windows::last_error("cannot start " + path_to_utf8(*program));
        ::TerminateProcess(process.get(), 1);
        ::WaitForSingleObject(process.get(), INFINITE);
        return fail(error);
    }
    // Our copies of the child's ends must go, or the pipe never ends.
    err_pipe->write.reset();
    null_input.reset();
    null_output.reset();

    std::string errors;
    CommandEnd end;
    {
        ErrorReader reader(err_pipe->read.get(), errors);
        bool ended = false;
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            const DWORD wait_ms =
                static_cast<DWORD>(std::clamp<std::int64_t>(left.count(), 0, INFINITE - 1));
            HANDLE waits[2] = {process.get(), reader.event()};
            const DWORD count = waits[1] != nullptr ? 2 : 1;
            const DWORD got = ::WaitForMultipleObjects(count, waits, FALSE, wait_ms);
            if (got == WAIT_OBJECT_0) {
                ended = true;
                break;
            }
            if (got == WAIT_OBJECT_0 + 1) {
                reader.advance();
                continue;
            }
            if (got != WAIT_TIMEOUT) {
                const Error error = windows::last_error("cannot wait for " + command.front());
                ::TerminateJobObject(job.get(), 1);
                ::WaitForSingleObject(process.get(), INFINITE);
                return fail(error);
            }
            break;
        }
        if (!ended) {
            ::TerminateJobObject(job.get(), 1);
            ::WaitForSingleObject(process.get(), INFINITE);
            end.kind = CommandEnd::Kind::TimedOut;
        } else {
            DWORD code = 0;
            if (!::GetExitCodeProcess(process.get(), &code))
                return fail(windows::last_error("cannot read how " + command.front() + " ended"));
            end.exit_code = static_cast<int>(code);
            // What it left running was started by the user's command, which ended in time:
            // closing the job below must not end it.
            windows::set_kill_on_close(job.get(), false);
        }
        // What it wrote just before it ended.
        reader.advance();
    }
    end.first_error_line = first_line(errors);
    return end;
}

bool flash_console_window() {
    const HWND window = ::GetConsoleWindow();
    if (window == nullptr) return false;
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = window;
    flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
    ::FlashWindowEx(&flash);
    return true;
}

}  // namespace hostlark::platform
