#include "platform/files.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/file_naming.h"
#include "platform/windows/file_retry.h"
#include "platform/windows/win32.h"

namespace hostlark::platform {
namespace {

using windows::finish_failed_replace;
using windows::last_error;
using windows::replace_left_only_the_replacement;
using windows::retry_while_busy;
using windows::UniqueHandle;

// Readers let others read, write and replace the file meanwhile, as POSIX readers do.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Links are followed. A folder fails to open here, since that takes FILE_FLAG_BACKUP_SEMANTICS.
UniqueHandle open_file(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    return UniqueHandle(::CreateFileW(path.c_str(), access, SHARE_ALL, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile counts in a DWORD, so a size beyond 32 bits has to be split: 2.5 GiB goes out
        // as 1, 1 and 0.5 GiB.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        // A write that succeeds with no bytes counts as a failure; otherwise the loop would never
        // end.
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// Hands the file to `sink` piece by piece until a read returns nothing, which is the end of the
// file. Each view points into the one buffer and holds only during the call, so a sink that keeps
// the bytes must copy them.
template <class Sink>
bool read_all(HANDLE file, Sink&& sink, std::size_t piece_size = 65536) {
    // The lower bound matters: with an empty buffer ReadFile would return 0 bytes at once, and the
    // file would pass for fully read.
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
Result<std::pair<std::filesystem::path, UniqueHandle>> create_temporary(
    const std::filesystem::path& target) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix;
        for (std::size_t i = 0; i < TEMP_RANDOM_CHARS; ++i)
            suffix += TEMP_ALPHABET[random() % TEMP_ALPHABET.size()];
        std::filesystem::path candidate = temporary_name(target, suffix);
        // CREATE_NEW checks for the name and takes it in one step, so two processes can't end up
        // with the same temporary file.
        UniqueHandle file = open_file(candidate, GENERIC_WRITE, CREATE_NEW);
        if (file) return std::make_pair(std::move(candidate), std::move(file));
        // Only a name already taken is worth another draw. Other errors, such as a missing folder,
        // would come back for every name.
        if (::GetLastError() != ERROR_FILE_EXISTS) return fail(last_error());
    }
    return fail(last_error());
}

// Only files on a disk are read: a folder is refused before it is opened, and anything else
// that opens (a device, a pipe, the console) is refused right after.
Result<UniqueHandle> open_regular(const std::filesystem::path& path) {
    // A path whose attributes can't be read goes on to the open below, which then supplies the
    // error.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return fail("is a folder");
    UniqueHandle file = open_file(path, GENERIC_READ, OPEN_EXISTING);
    if (!file) return fail(last_error());
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) return fail("not a regular file");
    BY_HANDLE_FILE_INFORMATION info{};
    // Asked of the open handle, so the answer is about what will be read, even if the path has
    // come to mean something else since the first check.
    if (!::GetFileInformationByHandle(file.get(), &info)) return fail(last_error());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return fail("is a folder");
    return file;
}

}  // namespace

// The path a write should really go to, so that replacing a linked file changes the file and
// leaves the link in place. A path that is no reparse point, or doesn't exist yet, comes back as
// it is; a link whose target can't be opened is an error that names the link.
Result<std::filesystem::path> link_target(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    // No access rights are needed to ask for the name. Without FILE_FLAG_OPEN_REPARSE_POINT the
    // open goes through the link to its target, and the backup flag lets that target be a folder.
    UniqueHandle file(::CreateFileW(path.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) return fail(last_error(windows::to_utf8(path.native())));
    std::wstring final_path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(file.get(), final_path.data(),
                                                    static_cast<DWORD>(final_path.size()),
                                                    FILE_NAME_NORMALIZED);
        if (n == 0) return fail(last_error());
        // On success the count leaves out the terminating null; when the buffer is too small it
        // includes it. A path of 300 characters first answers 301 to the buffer of 260, then 300
        // to the one of 301, and the loop ends.
        if (n < final_path.size()) {
            final_path.resize(n);
            return std::filesystem::path(final_path);
        }
        final_path.resize(n);
    }
}

Result<std::string> read_whole_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
    auto file = open_regular(path);
    if (!file) return fail(file.error());
    const Error too_large{"larger than " + size_text(max_bytes)};
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file->get(), &size)) return fail(last_error());
    // Refuses a file known to be too large before any memory is set aside for it.
    if (static_cast<std::uint64_t>(size.QuadPart) > max_bytes) return fail(too_large);
    std::string text;
    text.reserve(static_cast<std::size_t>(size.QuadPart));
    bool fits = true;
    // The file may grow while it is read.
    if (!read_all(file->get(), [&](std::string_view piece) {
            // The sink has no way to stop read_all, so once the limit is passed the remaining
            // pieces are read and dropped.
            if (!fits) return;
            if (text.size() + piece.size() > max_bytes)
                fits = false;
            else
                text.append(piece);
        }))
        return fail(last_error());
    if (!fits) return fail(too_large);
    return text;
}

// Has no size limit, as only one piece is in memory at a time. When a read fails, the sink has
// already had the pieces before it, so the caller must be ready to discard them.
Result<void> read_file_pieces(const std::filesystem::path& path,
                              const std::function<void(std::string_view)>& sink,
                              std::size_t piece_size) {
    auto file = open_regular(path);
    if (!file) return fail(file.error());
    if (!read_all(file->get(), sink, piece_size)) return fail(last_error());
    return {};
}

Result<std::string> read_file_end(const std::filesystem::path& path, FileEnd end,
                                  std::size_t max_bytes) {
    auto file = open_regular(path);
    if (!file) return fail(file.error());
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file->get(), &size)) return fail(last_error());
    const auto total = static_cast<std::uint64_t>(size.QuadPart);
    if (end == FileEnd::End && total > max_bytes) {
        LARGE_INTEGER start{};
        start.QuadPart = static_cast<LONGLONG>(total - max_bytes);
        if (!::SetFilePointerEx(file->get(), start, nullptr, FILE_BEGIN)) return fail(last_error());
    }
    std::string text(max_bytes, '\0');
    std::size_t got = 0;
    while (got < max_bytes) {
        DWORD n = 0;
        const auto want = static_cast<DWORD>(std::min<std::size_t>(max_bytes - got, 1u << 30));
        if (!::ReadFile(file->get(), text.data() + got, want, &n, nullptr))
            return fail(last_error());
        if (n == 0) break;
        got += n;
    }
    text.resize(got);
    return text;
}

// Readers see the old content or the new, not a mixture: the content goes to a temporary file that
// then takes the target's place. The temporary file lies in the folder of the real target, not of
// the link, so the last step is a rename within one folder.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view content,
                                   std::chrono::milliseconds patience) {
    auto real = link_target(target);
    if (!real) return fail(real.error());
    auto temporary = create_temporary(*real);
    if (!temporary) return fail(temporary.error());
    auto& [tmp, file] = *temporary;
    std::optional<Error> error;
    // The flush comes before the swap, so that the target's name doesn't come to stand for content
    // that has not reached the disk.
    if (!write_all(file.get(), content) || !::FlushFileBuffers(file.get())) error = last_error();
    // The close runs whatever happened before, and its error counts only if there is no earlier
    // one.
    if (!file.close() && !error) error = last_error();
    const DWORD attributes = ::GetFileAttributesW(real->c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!error && exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) error = Error{"is a folder"};
    if (!error && exists) {
        // These attributes would otherwise be lost with the old file. Read-only is not among those
        // carried over.
        constexpr DWORD KEPT = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                               FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        if (attributes & KEPT) ::SetFileAttributesW(tmp.c_str(), attributes & KEPT);
    }
    if (!error) {
        // An existing file is replaced in a way that keeps its access rights, as POSIX keeps
        // its mode; a new one gets what its folder hands down.
        const DWORD replaced = retry_while_busy(patience, [&]() -> DWORD {
            const bool moved =
                exists ? ::ReplaceFileW(real->c_str(), tmp.c_str(), nullptr,
                                        REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                       : windows::durable_move(tmp, *real);
            return moved ? ERROR_SUCCESS : ::GetLastError();
        });
        // Success and errors that left the old file in place pass through unchanged. The codes for
        // a half-done replace are not busy errors, so they end the first loop at once and get a
        // second one here, with the full patience again.
        const DWORD finished = finish_failed_replace(replaced, tmp, *real, patience);
        if (finished != ERROR_SUCCESS) {
            error = windows::error_from_code(finished);
            // The old file is gone: the temporary one holds the only copy.
            if (replace_left_only_the_replacement(replaced)) return fail(*error);
        }
    }
    if (error) {
        ::DeleteFileW(tmp.c_str());
        return fail(*error);
    }
    return {};
}

// True only if the file was there and is now deleted. Folders, links and junctions are refused.
bool remove_regular_file(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    return ::DeleteFileW(path.c_str()) != 0;
}

// The user's temporary folder is the user's own, so every folder in it counts as this
// user's. A junction or link is a reparse point and is never entered.
void remove_folders_unchanged_since(const std::filesystem::path& parent, std::string_view prefix,
                                    std::chrono::system_clock::time_point before) {
    const std::wstring wide_prefix = windows::to_utf16(prefix);
    // FILETIME counts 100 ns steps from 1601.
    constexpr std::int64_t EPOCH_1970_IN_FILETIME = 116444736000000000;
    // Brings the limit to the unit of the file times, so the two compare as integers. One second
    // after the start of 1970 is 1000000000 ns, or 10000000 steps, which gives 116444736010000000.
    const std::int64_t before_ticks =
        std::chrono::duration_cast<std::chrono::nanoseconds>(before.time_since_epoch()).count() /
            100 +
        EPOCH_1970_IN_FILETIME;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(parent, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::filesystem::path& folder = it->path();
        if (!folder.filename().native().starts_with(wide_prefix)) continue;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!::GetFileAttributesExW(folder.c_str(), GetFileExInfoStandard, &data)) continue;
        // Checked before the folder is opened for listing, as listing a junction would lead to
        // deleting files somewhere else.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        const auto ticks = static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
            data.ftLastWriteTime.dwLowDateTime);
        // A folder last written exactly at `before` stays.
        if (ticks >= before_ticks) continue;
        std::error_code inner;
        // Goes one level deep. Deletions are not checked: a file that can't be deleted keeps the
        // folder from being empty, RemoveDirectoryW then refuses it, and a later call can try
        // again.
        for (std::filesystem::directory_iterator entry(folder, inner), last;
             !inner && entry != last; entry.increment(inner)) {
            const DWORD held = ::GetFileAttributesW(entry->path().c_str());
            if (held == INVALID_FILE_ATTRIBUTES) continue;
            if (held & FILE_ATTRIBUTE_DIRECTORY) {
                // A link to a folder goes as a link; a real folder stays, and so does this one.
                if (held & FILE_ATTRIBUTE_REPARSE_POINT) ::RemoveDirectoryW(entry->path().c_str());
                continue;
            }
            ::DeleteFileW(entry->path().c_str());
        }
        ::RemoveDirectoryW(folder.c_str());
    }
}

// True when the file was created with the content, false when something already has the name,
// which is then left as it was.
Result<bool> create_new_file(const std::filesystem::path& path, std::string_view content) {
    UniqueHandle file = open_file(path, GENERIC_WRITE, CREATE_NEW);
    if (!file) {
        if (::GetLastError() != ERROR_FILE_EXISTS) return fail(last_error());
        // A link to a missing file stands where the file should be: say so, by name.
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            // Opens through the link only to learn whether its target exists. The backup flag lets
            // a link to a folder pass this test, so it ends as false, not as an error.
            UniqueHandle target(::CreateFileW(path.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
            if (!target) return fail(last_error(windows::to_utf8(path.native())));
        }
        return false;
    }
    // Half a file would stand for a whole one from now on.
    if (!write_all(file.get(), content) || !file.close()) {
        // Taken first, because closing and deleting can replace the last error.
        Error error = last_error();
        file.reset();
        ::DeleteFileW(path.c_str());
        return fail(error);
    }
    return true;
}

// Adds `line` as given, without a line end of its own, to a file that must already exist. Each try
// opens and measures the file afresh, since another program may have changed it during the wait.
Result<void> append_line(const std::filesystem::path& path, std::string_view line,
                         std::string_view first_if_empty, std::chrono::milliseconds patience) {
    // Carries a message out of the retry loop, which passes only codes. The code returned along
    // with it just has to be one that is not busy, so that the loop stops.
    std::optional<Error> refused;
    const DWORD code = retry_while_busy(patience, [&]() -> DWORD {
        // Append access: every write goes to the end of the file, whoever else writes.
        UniqueHandle file =
            open_file(path, GENERIC_READ | FILE_APPEND_DATA | SYNCHRONIZE, OPEN_EXISTING);
        if (!file) return ::GetLastError();
        if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
            refused = Error{"not a regular file"};
            return ERROR_INVALID_FUNCTION;
        }
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(file.get(), &size)) return ::GetLastError();
        // Everything is joined first, so that the line and what goes before it leave in one write
        // and other appenders don't get in between.
        std::string bytes;
        bytes.reserve(first_if_empty.size() + line.size() + 1);
        if (size.QuadPart == 0) {
            bytes.append(first_if_empty);
        } else {
            // A last line left without its end gets one here, so the new line doesn't run on from
            // it. If the byte can't be read, nothing is added.
            char last = '\n';
            DWORD got = 0;
            OVERLAPPED at{};
            const auto offset = static_cast<std::uint64_t>(size.QuadPart - 1);
            // The OVERLAPPED only gives the position to read from, split in two halves: a size of
            // 4294967297 has its last byte at 4294967296, so Offset is 0 and OffsetHigh 1.
            at.Offset = static_cast<DWORD>(offset);
            at.OffsetHigh = static_cast<DWORD>(offset >> 32);
            if (::ReadFile(file.get(), &last, 1, &got, &at) && got == 1 && last != '\n')
                bytes.push_back('\n');
        }
        bytes.append(line);
        if (!write_all(file.get(), bytes)) {
            const DWORD error = ::GetLastError();
            // Cutting needs write access, which append access lacks. Should the cut fail too,
            // the next append still starts on a line of its own.
            UniqueHandle cut = open_file(path, GENERIC_WRITE, OPEN_EXISTING);
            // `size` is the length from before the write, so the cut removes the part that was
            // written and another try doesn't add to it.
            if (cut && ::SetFilePointerEx(cut.get(), size, nullptr, FILE_BEGIN))
                ::SetEndOfFile(cut.get());
            return error;
        }
        if (!file.close()) return ::GetLastError();
        return ERROR_SUCCESS;
    });
    if (refused) return fail(*refused);
    if (code != ERROR_SUCCESS) return fail(windows::error_from_code(code));
    return {};
}

// Writes in place: opening empties an existing file, so a failure part way leaves neither the old
// content nor all of the new. write_file_atomically is the one that keeps the old content until
// the new is complete.
Result<void> write_whole_file(const std::filesystem::path& path, std::string_view content) {
    UniqueHandle file = open_file(path, GENERIC_WRITE, CREATE_ALWAYS);
    if (!file) return fail(last_error());
    if (!write_all(file.get(), content)) return fail(last_error());
    if (!::FlushFileBuffers(file.get())) return fail(last_error());
    if (!file.close()) return fail(last_error());
    return {};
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
    // The same shift as in remove_folders_unchanged_since, the other way: 116444736010000000
    // becomes 10000000 steps, times 100 is 1000000000 ns, one second into 1970.
    return FileStamp{size, (ticks - EPOCH_1970_IN_FILETIME) * 100};
}

Result<OutputFile> OutputFile::create(const std::filesystem::path& path) {
    // Owned by the OutputFile from here; 0, never a file's handle, marks it closed.
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return fail(last_error());
    return OutputFile(reinterpret_cast<std::intptr_t>(file));
}

// The source is left at 0, so its destructor has nothing to close and the handle keeps a single
// owner.
OutputFile::OutputFile(OutputFile&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    // Without this test, assigning an object to itself would close its own file.
    if (this != &other) {
        (void)close();
        handle_ = std::exchange(other.handle_, 0);
    }
    return *this;
}

// An error from this close is lost. A caller who needs to know that the file was completed has to
// call close() first.
OutputFile::~OutputFile() {
    (void)close();
}

Result<void> OutputFile::write(std::string_view bytes) {
    if (handle_ == 0) return fail(windows::error_from_code(ERROR_INVALID_HANDLE));
    if (!write_all(reinterpret_cast<HANDLE>(handle_), bytes)) return fail(last_error());
    return {};
}

Result<void> OutputFile::close() {
    if (handle_ == 0) return {};
    // The member is set to 0 before the close, so a second call or the destructor doesn't close
    // the same handle again, even when this close fails.
    UniqueHandle file(reinterpret_cast<HANDLE>(std::exchange(handle_, 0)));
    if (!file.close()) return fail(last_error());
    return {};
}

Result<std::filesystem::path> create_private_directory(const std::filesystem::path& parent,
                                                       std::string_view prefix) {
    // The user's temporary folder is the user's own; a new name keeps out whatever is there.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t suffix[16];
        // Eight hex digits and the null take 9 of the 16 places; a draw of 255 gives 000000ff.
        std::swprintf(suffix, std::size(suffix), L"%08x", random());
        std::filesystem::path candidate = parent / windows::to_utf16(prefix);
        candidate += suffix;
        // Creating fails if the name exists, so a folder that is returned was made by this call.
        if (::CreateDirectoryW(candidate.c_str(), nullptr)) return candidate;
        if (::GetLastError() != ERROR_ALREADY_EXISTS) return fail(last_error());
    }
    return fail(last_error());
}

// Copies `source` beside `target` and moves the copy over it, so `target` is not seen half
// written. `target` is not passed through link_target, unlike in write_file_atomically.
Result<void> replace_with_executable_copy(const std::filesystem::path& source,
                                          const std::filesystem::path& target) {
    UniqueHandle in = open_file(source, GENERIC_READ, OPEN_EXISTING);
    if (!in) return fail(last_error());
    auto temporary = create_temporary(target);
    if (!temporary) return fail(temporary.error());
    auto& [tmp, file] = *temporary;
    // read_all reports only its own failures, so a failed write is noted here, and later pieces
    // are then skipped.
    bool written = true;
    bool ok = read_all(in.get(), [&](std::string_view piece) {
        if (written) written = write_all(file.get(), piece);
    });
    ok = ok && written && ::FlushFileBuffers(file.get());
    // Closed on every path, so that no handle of ours is open on the copy when it is moved or
    // deleted.
    if (!file.close()) ok = false;
    // Windows refuses this while `target` runs; the error says so.
    if (ok && !windows::durable_move(tmp, target)) ok = false;
    if (ok) return {};
    Error error = last_error();
    ::DeleteFileW(tmp.c_str());
    return fail(error);
}

}  // namespace hostlark::platform
