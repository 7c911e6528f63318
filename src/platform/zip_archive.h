#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace hostlark::platform {

class ZipEntry;

// A ZIP archive open for reading, its entries numbered in central-directory order. Stored and
// deflated entries can be read; an encrypted entry fails to open. Failures carry the archive
// reader's own description.
class ZipArchive {
  public:
    static platform::Result<ZipArchive> open(const std::filesystem::path& path);

    ZipArchive(ZipArchive&&) noexcept;
    ZipArchive& operator=(ZipArchive&&) noexcept;
    ~ZipArchive();

    std::size_t entry_count() const;
    // The entry must be dropped before the archive.
    platform::Result<ZipEntry> open_entry(std::size_t index);

    struct Impl;

  private:
    explicit ZipArchive(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// One entry of an open archive.
class ZipEntry {
  public:
    ZipEntry(ZipEntry&&) noexcept;
    ZipEntry& operator=(ZipEntry&&) noexcept;
    ~ZipEntry();

    // The stored name, directory part included.
    const std::string& name() const;
    // False for a directory, a symbolic link or any other special file (see
    // zip_entry_is_regular_file): reading one gives its stored bytes, not a file's content.
    bool is_regular_file() const;
    // Hands the decompressed content to `sink` piece by piece; the sink's failure ends it.
    platform::Result<void> read(
        const std::function<platform::Result<void>(std::string_view)>& sink);

    struct Impl;

  private:
    friend class ZipArchive;
    explicit ZipEntry(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace hostlark::platform
