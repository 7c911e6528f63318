/*
 * Turns a program name into the path to start by testing one candidate file per folder, in order.
 * A bare name is completed by bare_name, then find_program or find_on_path builds a folder list,
 * and first_in returns the first joined path that is an existing file. A name that already holds a
 * folder skips the search and comes back with no check that it exists. No state is kept, so each
 * search reads PATH afresh.
 */
#include "platform/windows/program_lookup.h"

#include <string>

#include "platform/windows/win32.h"

namespace hostlark::platform {
namespace {

bool is_file(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // A folder named like the program, say `tool.exe`, must not count as a match.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring system_folder(UINT (*query)(LPWSTR, UINT)) {
    std::wstring folder(MAX_PATH, L'\0');
    UINT length = query(folder.data(), static_cast<UINT>(folder.size()));
    // The query returns the length without the terminator when the path fits, but the size needed
    // with it when it does not, so a result above 260 calls for a second try.
    if (length > folder.size()) {
        folder.resize(length);
        length = query(folder.data(), length);
    }
    // A failed query returns 0 and so gives an empty folder, which first_in skips.
    folder.resize(length <= folder.size() ? length : 0);
    return folder;
}

UINT windows_folder(LPWSTR buffer, UINT size) {
    return ::GetSystemWindowsDirectoryW(buffer, size);
}
UINT system32_folder(LPWSTR buffer, UINT size) {
    return ::GetSystemDirectoryW(buffer, size);
}

std::vector<std::filesystem::path> path_folders() {
    std::vector<std::filesystem::path> folders;
    const DWORD path_length = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (path_length == 0) return folders;
    std::wstring path(path_length, L'\0');
    path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), path_length));
    // `a;;b` gives `a`, an empty folder and `b`; the empty one is dropped later, in first_in.
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(L';', start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring folder = path.substr(start, end - start);
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
            folder = folder.substr(1, folder.size() - 2);
        folders.emplace_back(std::move(folder));
        start = end + 1;
    }
    return folders;
}

// `program` as a file name to look for, with ".exe" when it has no extension; nothing when it
// names a folder too, and is to be taken as it is.
std::optional<std::filesystem::path> bare_name(std::string_view program) {
    std::filesystem::path name(windows::to_utf16(program));
    if (name.has_parent_path() || name.has_root_path()) return std::nullopt;
    // `tool` becomes `tool.exe`, while `tool.cmd` stays as it is and no other ending is tried.
    if (!name.has_extension()) name += L".exe";
    return name;
}

std::optional<std::filesystem::path> first_in(const std::vector<std::filesystem::path>& folders,
                                              const std::filesystem::path& name) {
    for (const auto& dir : folders) {
        // A relative folder would be resolved against the working directory, which must not take
        // part in the search.
        if (dir.empty() || !dir.is_absolute()) continue;
        if (is_file(dir / name)) return dir / name;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> find_program(
    std::string_view program, const std::vector<std::filesystem::path>& system_subfolders) {
    const auto name = bare_name(program);
    if (!name) return std::filesystem::path(windows::to_utf16(program));

    const std::filesystem::path system(system_folder(system32_folder));
    std::vector<std::filesystem::path> folders{system};
    for (const auto& sub : system_subfolders) {
        if (!system.empty()) folders.push_back(system / sub);
    }
    folders.emplace_back(system_folder(windows_folder));
    for (auto& folder : path_folders())
        folders.push_back(std::move(folder));
    return first_in(folders, *name);
}

std::optional<std::filesystem::path> find_on_path(std::string_view program) {
    const auto name = bare_name(program);
    if (!name) return std::filesystem::path(windows::to_utf16(program));
    return first_in(path_folders(), *name);
}

}  // namespace hostlark::platform
