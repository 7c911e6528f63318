#pragma once

// What every Windows source of the platform layer shares: owned handles, UTF-8 and UTF-16
// conversion, and the system's description of an error.

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/result.h"

namespace hostlark::platform::windows {

class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle)
        : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    HANDLE get() const { return handle_; }
    HANDLE* out() {
        reset();
        return &handle_;
    }
    explicit operator bool() const { return handle_ != nullptr; }
    void reset() {
        if (handle_ != nullptr) ::CloseHandle(handle_);
        handle_ = nullptr;
    }
    // Hands the handle over; this object no longer closes it.
    HANDLE release() { return std::exchange(handle_, nullptr); }
    // Closes now, for callers that need to know whether the close worked.
    bool close() {
        HANDLE handle = std::exchange(handle_, nullptr);
        return handle == nullptr || ::CloseHandle(handle) != 0;
    }

  private:
    HANDLE handle_ = nullptr;
};

// Invalid sequences become U+FFFD either way.
std::wstring to_utf16(std::string_view utf8);
std::string to_utf8(std::wstring_view utf16);

// The system's text for an error code, without the line break and final period it ends with.
std::string describe_error(DWORD code);

// Appends `arg` to a command line so that the C runtime's parser reads it back unchanged.
void append_quoted_argument(std::wstring& line, std::wstring_view arg);

// The system's error `code` as an Error carrying it, after "context: " when a context is given.
Error error_from_code(DWORD code, std::string_view context = {});
// The calling thread's last error, as error_from_code gives it.
Error last_error(std::string_view context = {});

}  // namespace hostlark::platform::windows
