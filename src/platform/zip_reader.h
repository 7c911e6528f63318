#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

// A ZIP reader of the program's own over zlib's raw inflate, for systems without libzip
// (Windows). It reads what the releases are packed as: stored and deflated entries of a
// single-disk archive without Zip64 extensions. Nothing it reads from the archive is trusted
// for an allocation: entries are checked against the file's real size and inflated in pieces.
namespace hostlark::platform {

// The archive's bytes, read at any offset.
class ZipBytes {
  public:
    virtual ~ZipBytes() = default;
    virtual std::uint64_t size() const = 0;
    // Fills `out` completely from `offset`, or fails.
    virtual platform::Result<void> read_at(std::uint64_t offset, char* out, std::size_t count) = 0;
};

platform::Result<std::unique_ptr<ZipBytes>> zip_bytes_of_file(const std::filesystem::path& path);
std::unique_ptr<ZipBytes> zip_bytes_of_memory(std::string bytes);

// What the central directory says of an entry.
struct ZipEntryInfo {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc32 = 0;
    std::uint32_t compressed_size = 0;
    std::uint32_t size = 0;
    std::uint32_t local_header_offset = 0;
    std::uint8_t made_by_system = 0;  // the high byte of "version made by"
    std::uint32_t external_attributes = 0;
};

using ZipSink = std::function<platform::Result<void>(std::string_view)>;

// One entry whose data has been found and can be read; it reads through the reader it came
// from, which must outlive it.
class ZipEntryReader {
  public:
    const ZipEntryInfo& info() const { return info_; }
    // Hands the content to `sink` in pieces of at most 64 KiB; fails when the sink does, when
    // the data is damaged, or when its size or CRC-32 differs from the central directory's.
    platform::Result<void> read(const ZipSink& sink) const;

  private:
    friend class ZipReader;
    ZipEntryReader(ZipBytes& bytes, ZipEntryInfo info, std::uint64_t data_offset)
        : bytes_(&bytes), info_(std::move(info)), data_offset_(data_offset) {}
    ZipBytes* bytes_;
    ZipEntryInfo info_;
    std::uint64_t data_offset_;
};

class ZipReader {
  public:
    static platform::Result<ZipReader> open(const std::filesystem::path& path);
    static platform::Result<ZipReader> open(std::unique_ptr<ZipBytes> bytes);

    // In central-directory order.
    const std::vector<ZipEntryInfo>& entries() const { return entries_; }
    // Fails for an encrypted entry, a method other than stored or deflated, and a local
    // header that is missing or lies outside the archive with its data.
    platform::Result<ZipEntryReader> open_entry(std::size_t index) const;

  private:
    ZipReader(std::unique_ptr<ZipBytes> bytes, std::vector<ZipEntryInfo> entries)
        : bytes_(std::move(bytes)), entries_(std::move(entries)) {}
    std::unique_ptr<ZipBytes> bytes_;
    std::vector<ZipEntryInfo> entries_;
};

}  // namespace hostlark::platform
