#include "platform/files.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <random>
#include <vector>

#include "platform/windows/win32.h"

namespace hostlark {
namespace {

using platform::windows::last_error;
using platform::windows::UniqueHandle;

// Readers let others read, write and replace the file meanwhile, as POSIX readers do.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

UniqueHandle open_file(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    return UniqueHandle(::CreateFileW(path.c_str(), access, SHARE_ALL, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

template <class Sink>
bool read_all(HANDLE file, Sink&& sink, std::size_t piece_size = 65536) {
    std::vector<char> buf(std::clamp<std::size_t>(piece_size, 1, 1u << 30));
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr))
            return false;
        if (got == 0) return true;
        sink(std::string_view(buf.data(), got));
    }
}

// A name beside `target` that no other file has yet, created empty and open for writing.
std::optional<std::pair<std::filesystem::path, UniqueHandle>> create_temporary(
    const std::filesystem::path& target) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t suffix[32];
        std::swprintf(suffix, std::size(suffix), L".tmp-%08x", random());
        std::filesystem::path candidate = target;
        candidate += suffix;
        UniqueHandle file = open_file(candidate, GENERIC_WRITE, CREATE_NEW);
        if (file) return std::make_pair(std::move(candidate), std::move(file));
        if (::GetLastError() != ERROR_FILE_EXISTS) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

Result<std::string> read_whole_file(const std::filesystem::path& path) {
    UniqueHandle file = open_file(path, GENERIC_READ, OPEN_EXISTING);
    if (!file) return last_error();
    std::string text;
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file.get(), &size) && size.QuadPart > 0)
        text.reserve(static_cast<std::size_t>(size.QuadPart));
    if (!read_all(file.get(), [&](std::string_view piece) { text.append(piece); }))
        return last_error();
    return text;
}

Result<void> read_file_pieces(const std::filesystem::path& path,
                              const std::function<void(std::string_view)>& sink,
                              std::size_t piece_size) {
    UniqueHandle file = open_file(path, GENERIC_READ, OPEN_EXISTING);
    if (!file) return last_error();
    if (!read_all(file.get(), sink, piece_size)) return last_error();
    return success();
}

bool write_file_atomically(const std::filesystem::path& target, std::string_view content) {
    auto temporary = create_temporary(target);
    if (!temporary) return false;
    auto& [tmp, file] = *temporary;
    bool ok = write_all(file.get(), content) && ::FlushFileBuffers(file.get());
    if (!file.close()) ok = false;
    if (ok && !::MoveFileExW(tmp.c_str(), target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        ok = false;
    if (!ok) ::DeleteFileW(tmp.c_str());
    return ok;
}

Result<bool> create_new_file(const std::filesystem::path& path, std::string_view content) {
    UniqueHandle file = open_file(path, GENERIC_WRITE, CREATE_NEW);
    if (!file) {
        if (::GetLastError() == ERROR_FILE_EXISTS) return false;
        return last_error();
    }
    if (!write_all(file.get(), content)) return last_error();
    if (!file.close()) return last_error();
    return true;
}

Result<void> append_to_file(const std::filesystem::path& path, std::string_view bytes) {
    // Append access alone: every write goes to the end of the file, whoever else writes.
    UniqueHandle file = open_file(path, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_EXISTING);
    if (!file) return last_error();
    if (!write_all(file.get(), bytes)) return last_error();
    if (!file.close()) return last_error();
    return success();
}

Result<void> write_whole_file(const std::filesystem::path& path, std::string_view content) {
    UniqueHandle file = open_file(path, GENERIC_WRITE, CREATE_ALWAYS);
    if (!file) return last_error();
    if (!write_all(file.get(), content)) return last_error();
    if (!::FlushFileBuffers(file.get())) return last_error();
    if (!file.close()) return last_error();
    return success();
}

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    const std::uint64_t size =
        (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // FILETIME counts 100 ns steps from 1601; the stamp counts nanoseconds from 1970.
    constexpr std::int64_t EPOCH_1970_IN_FILETIME = 116444736000000000;
    const std::int64_t ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime);
    return FileStamp{size, (ticks - EPOCH_1970_IN_FILETIME) * 100};
}

Result<OutputFile> OutputFile::create(const std::filesystem::path& path) {
    // Owned by the OutputFile from here; 0, never a file's handle, marks it closed.
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return last_error();
    return OutputFile(reinterpret_cast<std::intptr_t>(file));
}

OutputFile::OutputFile(OutputFile&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        (void)close();
        handle_ = std::exchange(other.handle_, 0);
    }
    return *this;
}

OutputFile::~OutputFile() {
    (void)close();
}

Result<void> OutputFile::write(std::string_view bytes) {
    if (handle_ == 0) return Error{platform::windows::describe_error(ERROR_INVALID_HANDLE)};
    if (!write_all(reinterpret_cast<HANDLE>(handle_), bytes)) return last_error();
    return success();
}

Result<void> OutputFile::close() {
    if (handle_ == 0) return success();
    UniqueHandle file(reinterpret_cast<HANDLE>(std::exchange(handle_, 0)));
    if (!file.close()) return last_error();
    return success();
}

Result<std::filesystem::path> create_private_directory(const std::filesystem::path& parent,
                                                       std::string_view prefix) {
    // The user's temporary folder is the user's own; a new name keeps out whatever is there.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t suffix[16];
        std::swprintf(suffix, std::size(suffix), L"%08x", random());
        std::filesystem::path candidate = parent / platform::windows::to_utf16(prefix);
        candidate += suffix;
        if (::CreateDirectoryW(candidate.c_str(), nullptr)) return candidate;
        if (::GetLastError() != ERROR_ALREADY_EXISTS) return last_error();
    }
    return last_error();
}

Result<void> replace_with_executable_copy(const std::filesystem::path& source,
                                          const std::filesystem::path& target) {
    UniqueHandle in = open_file(source, GENERIC_READ, OPEN_EXISTING);
    if (!in) return last_error();
    auto temporary = create_temporary(target);
    if (!temporary) return last_error();
    auto& [tmp, file] = *temporary;
    bool written = true;
    bool ok = read_all(in.get(), [&](std::string_view piece) {
        if (written) written = write_all(file.get(), piece);
    });
    ok = ok && written && ::FlushFileBuffers(file.get());
    if (!file.close()) ok = false;
    // Windows refuses this while `target` runs; the error says so.
    if (ok && !::MoveFileExW(tmp.c_str(), target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        ok = false;
    if (ok) return success();
    Error error = last_error();
    ::DeleteFileW(tmp.c_str());
    return error;
}

}  // namespace hostlark
