/*
 * Holds an exclusive lock on one byte of a file for as long as an InstanceLock owns the open
 * handle; closing that handle releases the lock. The winner writes its process id at the start of
 * the file, and a program that finds the lock taken reads the id back into Held. The file is never
 * deleted here, so its presence alone does not mean that the lock is held.
 */
#include "platform/instance_lock.h"

#include <string>
#include <utility>

#include "platform/windows/win32.h"

namespace hostlark::platform {
namespace {

constexpr std::intptr_t NO_HANDLE = 0;

// Windows locks are mandatory: a lock over the process id would keep the second program from
// reading it. The lock covers one byte far past the id instead.
constexpr DWORD LOCK_OFFSET_HIGH = 1;

HANDLE as_handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Parses the leading digits, so "4711\r\n" gives 4711; a failed read, an empty file or a first
// byte that is no digit gives 0.
std::uint64_t read_pid(HANDLE file) {
    char buffer[32];
    DWORD n = 0;
    OVERLAPPED at{};
    if (!::ReadFile(file, buffer, sizeof buffer - 1, &n, &at)) return 0;
    std::uint64_t pid = 0;
    for (DWORD i = 0; i < n && buffer[i] >= '0' && buffer[i] <= '9'; ++i)
        pid = pid * 10 + static_cast<std::uint64_t>(buffer[i] - '0');
    return pid;
}

}  // namespace

Result<InstanceLock::Outcome> InstanceLock::acquire(const std::filesystem::path& path) {
    constexpr DWORD SHARE = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    windows::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, SHARE,
                                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Another user's lock file in a shared portable folder may be readable only; a lock needs
    // no more than that.
    const bool writable = static_cast<bool>(file);
    if (!file && ::GetLastError() == ERROR_ACCESS_DENIED)
        file = windows::UniqueHandle(::CreateFileW(path.c_str(), GENERIC_READ, SHARE, nullptr,
                                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return fail(windows::last_error());
    OVERLAPPED range{};
    // The high half counts units of 4 GiB, so the byte lies at offset 4294967296; Windows allows
    // locking past the end and the file does not grow.
    range.OffsetHigh = LOCK_OFFSET_HIGH;
    if (!::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                      &range)) {
        // Saved first, because the ReadFile in read_pid may overwrite the last error.
        const DWORD code = ::GetLastError();
        if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
            return Outcome{Held{read_pid(file.get())}};
        return fail(windows::error_from_code(code));
    }
    const std::string pid = std::to_string(::GetCurrentProcessId()) + "\r\n";
    DWORD written = 0;
    OVERLAPPED start{};
    if (!writable) return Outcome{InstanceLock(reinterpret_cast<std::intptr_t>(file.release()))};
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(pid.size());
    // Cutting comes after writing: "123\r\n" over "98765\r\n" leaves 7 bytes, and the cut to 5
    // drops the old tail.
    if (!::WriteFile(file.get(), pid.data(), static_cast<DWORD>(pid.size()), &written, &start) ||
        !::SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) || !::SetEndOfFile(file.get()))
        return fail(windows::last_error());
    return Outcome{InstanceLock(reinterpret_cast<std::intptr_t>(file.release()))};
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : handle_(std::exchange(other.handle_, NO_HANDLE)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    // Without this check, self-assignment would close the handle and lose the lock.
    if (this != &other) {
        if (handle_ != NO_HANDLE) ::CloseHandle(as_handle(handle_));
        handle_ = std::exchange(other.handle_, NO_HANDLE);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    if (handle_ != NO_HANDLE) ::CloseHandle(as_handle(handle_));
}

}  // namespace hostlark::platform
