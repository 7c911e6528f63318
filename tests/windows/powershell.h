#pragma once

#include <filesystem>
#include <system_error>

#include "platform/windows/win32.h"

namespace hostlark::testing {

inline const std::filesystem::path& system_powershell() {
    static const std::filesystem::path path = [] {
        wchar_t buffer[MAX_PATH];
        const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
        return std::filesystem::path(std::wstring(buffer, length)) / "WindowsPowerShell" / "v1.0" /
               "powershell.exe";
    }();
    return path;
}

inline bool running_under_wine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// wine installs a PowerShell stub where Windows keeps PowerShell. Under wine it is moved
// aside for the guard's lifetime, so that a test can see what the updater does without one,
// or with a stand-in of its own on PATH; a real Windows is left alone (hidden() is false).
class HiddenSystemPowerShell {
  public:
    HiddenSystemPowerShell() {
        if (!running_under_wine()) return;
        std::error_code error;
        if (!std::filesystem::exists(system_powershell(), error)) {
            hidden_ = true;
            return;
        }
        std::filesystem::rename(system_powershell(), aside(), error);
        hidden_ = moved_ = !error;
    }
    ~HiddenSystemPowerShell() {
        std::error_code ignored;
        if (moved_) std::filesystem::rename(aside(), system_powershell(), ignored);
    }
    HiddenSystemPowerShell(const HiddenSystemPowerShell&) = delete;
    HiddenSystemPowerShell& operator=(const HiddenSystemPowerShell&) = delete;
    bool hidden() const { return hidden_; }

  private:
    static std::filesystem::path aside() {
        return std::filesystem::path(system_powershell()) += ".hidden-by-test";
    }
    bool hidden_ = false;
    bool moved_ = false;
};

}  // namespace hostlark::testing
