#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace hostlark::platform {

// Data files are read only when they are regular files (symbolic links followed): a FIFO or
// a device would block the program or feed it without end. Opening never blocks.

// Every byte of the file, or why not: the system's description, "not a regular file", or
// "larger than N MiB" when it holds more than `max_bytes`.
Result<std::string> read_whole_file(const std::filesystem::path& path, std::uint64_t max_bytes);

// Hands the file's bytes to `sink` piece by piece, so that a large file can be scanned
// without holding it whole. No piece is longer than `piece_size`.
Result<void> read_file_pieces(const std::filesystem::path& path,
                              const std::function<void(std::string_view)>& sink,
                              std::size_t piece_size = 65536);

// At most `max_bytes` of the file's first or last bytes (all of a smaller file), so that the
// oldest or newest rows of a large file are read without the rest.
enum class FileEnd { Start, End };
Result<std::string> read_file_end(const std::filesystem::path& path, FileEnd end,
                                  std::size_t max_bytes);

// How long a write waits for another program to let go of the file. On Windows a program
// that holds a file open without sharing it (a spreadsheet, an indexer, a virus scanner) makes
// writes to it fail until it closes it; POSIX knows no such hold and never waits.
inline constexpr std::chrono::milliseconds BUSY_FILE_PATIENCE{2000};

// Replaces `target` with `content` through a temporary file in the same directory and a
// rename, so that a crash or a full disk never leaves a truncated file behind; on any failure
// the target is untouched and the temporary file gone. A symbolic link stays in place: the
// file it points to is replaced, in that file's directory. An existing file keeps its
// permissions; a new one is made readable by all and writable by its owner. A target held by
// another program is waited for up to `patience`. Should Windows fail after it moved the old
// file away, the new content is moved into place, or stays in the temporary file when even
// that fails, as it is then the only copy.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view content,
                                   std::chrono::milliseconds patience = BUSY_FILE_PATIENCE);

// Removes the temporary files of `target` (and of the file it links to) that an earlier run
// left behind when it died between writing and renaming.
void remove_stale_temporary_files(const std::filesystem::path& target);

// The file a chain of symbolic links starting at `path` ends at, or `path` itself when it is
// no link or does not exist; what the atomic replace writes to. Windows cannot read where a
// link to a missing file points, and names that link in the error.
Result<std::filesystem::path> link_target(const std::filesystem::path& path);

// Removes `path` when it is a regular file; a link or a folder of that name stays. True when
// it was removed; false when it is not there, is no regular file, or the system refused
// (Windows refuses while a program runs from it).
bool remove_regular_file(const std::filesystem::path& path);

// Removes the folders in `parent` whose names start with `prefix`, that belong to this user
// and whose entries last changed before `before`: the files and links they hold, then the
// folder, which stays when it holds anything else. Nothing is followed: a link or a file of
// a like name in `parent` stays, and so does whatever a link inside points to.
void remove_folders_unchanged_since(const std::filesystem::path& parent, std::string_view prefix,
                                    std::chrono::system_clock::time_point before);

// Creates `path` holding `content` when it does not exist yet; a dangling symbolic link gets
// the file it points to. True when it was created, false when it already existed.
Result<bool> create_new_file(const std::filesystem::path& path, std::string_view content);

// Appends `line` to an existing regular file, after a line feed of its own when the file does
// not end with one, so that a row torn by a crash never swallows the next; to an empty file,
// after `first_if_empty`. All or nothing: a write that fails part way is cut back. A file held
// by another program is waited for up to `patience`.
Result<void> append_line(const std::filesystem::path& path, std::string_view line,
                         std::string_view first_if_empty = {},
                         std::chrono::milliseconds patience = BUSY_FILE_PATIENCE);

// Creates or truncates `path` and writes `content`, checking every step up to the close.
Result<void> write_whole_file(const std::filesystem::path& path, std::string_view content);

// What tells that a file changed: its size and modification time.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

// A file written from its start in pieces, for content that arrives piece by piece. The
// destructor closes it without a word; close() says whether everything reached the file.
class OutputFile {
  public:
    // Creates `path`, or truncates it when it exists.
    static Result<OutputFile> create(const std::filesystem::path& path);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    Result<void> write(std::string_view bytes);
    Result<void> close();

  private:
    explicit OutputFile(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_;
};

// Creates a new directory in `parent` named `prefix` followed by random characters, open to
// its owner alone (POSIX: mkdtemp, mode 0700). It is always a new directory, never one that
// someone else could have prepared.
Result<std::filesystem::path> create_private_directory(const std::filesystem::path& parent,
                                                       std::string_view prefix);

// Puts a copy of `source` in place of `target`, executable by everyone and writable by its
// owner (POSIX 0755): the copy is written to a temporary file beside `target`, flushed to the
// disk and renamed over `target`, so that `target` is always either the old file or the whole
// new one. POSIX allows this while `target` runs. On failure `target` is left as it was and
// the temporary file is removed.
Result<void> replace_with_executable_copy(const std::filesystem::path& source,
                                          const std::filesystem::path& target);

}  // namespace hostlark::platform
