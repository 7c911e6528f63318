#include "platform/process.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/windows/program_lookup.h"
#include "platform/windows/spawn.h"
#include "platform/windows/win32.h"

namespace hostlark::platform {
namespace {

using windows::InheritOnly;
using windows::make_job;
using windows::to_utf16;
using windows::UniqueHandle;

struct Pipe {
    UniqueHandle read;
    UniqueHandle write;  // the child's end, inheritable
};

std::optional<Pipe> make_pipe() {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Pipe pipe;
    if (!::CreatePipe(pipe.read.out(), pipe.write.out(), &inheritable, 0)) return std::nullopt;
    if (!::SetHandleInformation(pipe.read.get(), HANDLE_FLAG_INHERIT, 0)) return std::nullopt;
    return pipe;
}

// Keeps the first `limit` bytes and drops the rest, so that the child never waits on a full
// pipe.
bool read_to_end(HANDLE pipe, std::string& sink, std::size_t limit) {
    char buf[4096];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(pipe, buf, sizeof buf, &got, nullptr))
            return ::GetLastError() == ERROR_BROKEN_PIPE;  // every writer closed its end
        if (got == 0) return true;
        if (sink.size() < limit) sink.append(buf, std::min<std::size_t>(got, limit - sink.size()));
    }
}

// Reads one pipe to its end on a thread of its own (anonymous pipes cannot be waited on
// together), and says so through an event that the caller can wait on with a time limit.
class PipeReader {
  public:
    PipeReader(HANDLE pipe, std::string& sink, std::size_t limit)
        : done_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        if (!done_) return;
        try {
            thread_ = std::thread([this, pipe, &sink, limit] {
                ok_ = read_to_end(pipe, sink, limit);
                ::SetEvent(done_.get());
            });
        } catch (const std::system_error&) {
            done_.reset();
        }
    }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;
    ~PipeReader() {
        if (thread_.joinable()) thread_.join();
    }
    bool started() const { return static_cast<bool>(done_); }
    HANDLE done() const { return done_.get(); }
    // Only once done() is set.
    bool ok() const { return ok_; }

  private:
    UniqueHandle done_;
    bool ok_ = false;
    std::thread thread_;
};

}  // namespace

std::optional<ProcessOutput> run_captured(const std::string& program,
                                          const std::vector<std::string>& args,
                                          std::optional<std::chrono::milliseconds> time_limit,
                                          std::size_t output_limit) {
    const auto deadline =
        std::chrono::steady_clock::now() + time_limit.value_or(std::chrono::milliseconds::zero());
    const auto executable = find_program(program);
    if (!executable) return std::nullopt;
    std::wstring command_line;
    windows::append_quoted_argument(command_line, executable->native());
    for (const auto& arg : args) {
        command_line += L' ';
        windows::append_quoted_argument(command_line, to_utf16(arg));
    }

    auto out_pipe = make_pipe();
    auto err_pipe = make_pipe();
    if (!out_pipe || !err_pipe) return std::nullopt;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    UniqueHandle null_input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          &inheritable, OPEN_EXISTING, 0, nullptr));
    UniqueHandle job = make_job();
    if (!null_input || !job) return std::nullopt;

    InheritOnly inherit({null_input.get(), out_pipe->write.get(), err_pipe->write.get()});
    if (inherit.get() == nullptr) return std::nullopt;
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = null_input.get();
    startup.StartupInfo.hStdOutput = out_pipe->write.get();
    startup.StartupInfo.hStdError = err_pipe->write.get();
    startup.lpAttributeList = inherit.get();
    PROCESS_INFORMATION info{};
    // The child shares our console: besides the flag that says the attribute list is there,
    // it only starts suspended, so that it is in the job before it can start anything.
    if (!::CreateProcessW(executable->c_str(), command_line.data(), nullptr, nullptr, TRUE,
                          EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED, nullptr, nullptr,
                          &startup.StartupInfo, &info))
        return std::nullopt;
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    if (!::AssignProcessToJobObject(job.get(), process.get()) ||
        ::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        ::TerminateProcess(process.get(), 1);
        ::WaitForSingleObject(process.get(), INFINITE);
        return std::nullopt;
    }

    // Our copies of the child's ends must go, or the reads below never see the end.
    out_pipe->write.reset();
    err_pipe->write.reset();
    null_input.reset();

    // What is left of the limit, for one wait.
    const auto wait_ms = [&]() -> DWORD {
        if (!time_limit) return INFINITE;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return static_cast<DWORD>(std::clamp<std::int64_t>(left.count(), 0, INFINITE - 1));
    };
    ProcessOutput result;
    bool finished = false;
    {
        PipeReader out(out_pipe->read.get(), result.stdout_bytes, output_limit);
        PipeReader err(err_pipe->read.get(), result.stderr_bytes, output_limit);
        if (out.started() && err.started()) {
            const HANDLE both[2] = {out.done(), err.done()};
            finished = ::WaitForMultipleObjects(2, both, TRUE, wait_ms()) == WAIT_OBJECT_0;
            finished = finished && out.ok() && err.ok();
        }
        // The limit covers the child's whole life: one that closed its outputs may still run.
        if (finished) finished = ::WaitForSingleObject(process.get(), wait_ms()) == WAIT_OBJECT_0;
        // Past the limit, or a reader that could not start: the whole job ends, which closes
        // every writing end, so the readers come to their end too.
        if (!finished) ::TerminateJobObject(job.get(), 1);
    }

    DWORD exit_code = 0;
    if (::WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(process.get(), &exit_code) || !finished)
        return std::nullopt;
    result.exit_code = static_cast<int>(exit_code);
    return result;
}

bool ping_takes_as_option(std::string_view host) {
    return !host.empty() && (host.front() == '-' || host.front() == '/');
}

// Windows ping: the echo requests ("-n"), each one's time-out in milliseconds ("-w"), which it
// takes as a 32-bit count; the same bounds as on POSIX keep the two sides alike.
std::vector<std::string> ping_arguments(std::string_view host, std::uint64_t timeout_ms,
                                        std::uint32_t echoes) {
    constexpr std::uint64_t LONGEST_MS = INT32_MAX;
    const std::uint64_t ms = std::clamp<std::uint64_t>(timeout_ms, 1, LONGEST_MS);
    return {"-n", std::to_string(std::max<std::uint32_t>(echoes, 1)), "-w", std::to_string(ms),
            std::string(host)};
}

}  // namespace hostlark::platform
