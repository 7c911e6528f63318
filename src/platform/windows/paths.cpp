#include "platform/paths.h"

// windows.h comes first: the folder headers build on it.
#include "platform/windows/win32.h"

#include <knownfolders.h>
#include <shlobj.h>

namespace hostlark::platform {
namespace {

// The folder text that SHGetKnownFolderPath hands out, released whether or not it succeeded.
class CoTaskMemText {
  public:
    CoTaskMemText() = default;
    CoTaskMemText(const CoTaskMemText&) = delete;
    CoTaskMemText& operator=(const CoTaskMemText&) = delete;
    ~CoTaskMemText() { ::CoTaskMemFree(text_); }
    PWSTR* out() { return &text_; }
    PCWSTR get() const { return text_; }

  private:
    PWSTR text_ = nullptr;
};

std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
    CoTaskMemText folder;
    if (FAILED(::SHGetKnownFolderPath(id, 0, nullptr, folder.out())) || folder.get() == nullptr)
        return std::nullopt;
    return std::filesystem::path(folder.get());
}

}  // namespace

Result<std::filesystem::path> executable_path() {
    // Windows paths reach 32767 characters; MAX_PATH is only where the buffer starts.
    constexpr std::size_t LONGEST = 32768;
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return fail(windows::last_error());
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        if (buffer.size() >= LONGEST)
            return fail(windows::error_from_code(ERROR_INSUFFICIENT_BUFFER));
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<std::filesystem::path> app_data_base() {
    return known_folder(FOLDERID_RoamingAppData);
}

std::optional<std::filesystem::path> profile_dir() {
    return known_folder(FOLDERID_Profile);
}

std::filesystem::path temp_directory() {
    std::wstring buffer(MAX_PATH + 1, L'\0');
    const DWORD length = ::GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0 || length > buffer.size()) return std::filesystem::path(L".");
    buffer.resize(length);
    // GetTempPathW ends the folder with a backslash; the path names it without one, as any
    // other folder, unless it is a drive's root.
    if (buffer.size() > 3 && buffer.back() == L'\\') buffer.pop_back();
    return std::filesystem::path(buffer);
}

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(windows::to_utf16(text));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    return windows::to_utf8(path.native());
}

}  // namespace hostlark::platform
