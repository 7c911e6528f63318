#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace hostlark {

// Every byte of the file, or the system's description of why it could not be read (a
// directory fails at the read).
Result<std::string> read_whole_file(const std::filesystem::path& path);

// Hands the file's bytes to `sink` piece by piece, so that a large file can be scanned
// without holding it whole.
Result<void> read_file_pieces(const std::filesystem::path& path,
                              const std::function<void(std::string_view)>& sink);

// Replaces `target` with `content` through a temporary file in the same directory and a
// rename, so that a crash or a full disk never leaves a truncated file behind. False (and the
// target untouched) on any failure.
bool write_file_atomically(const std::filesystem::path& target, std::string_view content);

// Creates `path` holding `content` when it does not exist yet. True when it was created,
// false when it already existed.
Result<bool> create_new_file(const std::filesystem::path& path, std::string_view content);

// Appends `bytes` to an existing file.
Result<void> append_to_file(const std::filesystem::path& path, std::string_view bytes);

// Creates or truncates `path` and writes `content`, checking every step up to the close.
Result<void> write_whole_file(const std::filesystem::path& path, std::string_view content);

// What tells that a file changed: its size and modification time.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

}  // namespace hostlark
