#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Archives for the tests, written in memory over zlib's deflate so that they need no libzip
// and can hold the faults a writer would never make: a wrong CRC, a size that lies, an
// encryption flag, an unknown method.
namespace hostlark::testing {

inline constexpr std::uint16_t ZIP_STORED = 0;
inline constexpr std::uint16_t ZIP_DEFLATED = 8;

struct RawEntry {
    std::string name;
    std::string content;
    // Stored and deflated are packed as such; any other method gets the content as it is.
    std::uint16_t method = ZIP_DEFLATED;
    std::uint16_t flags = 0;
    // Flag bit 3: the local header leaves CRC and sizes zero and a data descriptor follows.
    bool data_descriptor = false;
    // What the headers claim instead of the truth.
    std::optional<std::uint32_t> crc32 = std::nullopt;
    std::optional<std::uint32_t> size = std::nullopt;
    std::optional<std::uint32_t> compressed_size = std::nullopt;
    // "Version made by" (its high byte the system) and the external attributes.
    std::uint16_t made_by = 20;
    std::uint32_t external_attributes = 0;
};

inline std::string raw_deflate(std::string_view content) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(deflateBound(&z, static_cast<uLong>(content.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    z.avail_in = static_cast<uInt>(content.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

inline void put16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

inline void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// The bytes of a ZIP archive of `entries`, with `comment` after its end record.
inline std::string zip_bytes(const std::vector<RawEntry>& entries, std::string_view comment = {}) {
    std::string archive;
    std::string directory;
    for (const auto& e : entries) {
        const std::string data = e.method == ZIP_DEFLATED ? raw_deflate(e.content) : e.content;
        const std::uint32_t crc = e.crc32.value_or(
            static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(e.content.data()),
                                               static_cast<uInt>(e.content.size()))));
        const std::uint32_t size = e.size.value_or(static_cast<std::uint32_t>(e.content.size()));
        const std::uint32_t packed =
            e.compressed_size.value_or(static_cast<std::uint32_t>(data.size()));
        const std::uint16_t flags = e.flags | (e.data_descriptor ? 0x0008 : 0);
        const auto offset = static_cast<std::uint32_t>(archive.size());

        put32(archive, 0x04034b50);
        put16(archive, 20);  // version needed: 2.0
        put16(archive, flags);
        put16(archive, e.method);
        put32(archive, 0);  // time and date
        put32(archive, e.data_descriptor ? 0 : crc);
        put32(archive, e.data_descriptor ? 0 : packed);
        put32(archive, e.data_descriptor ? 0 : size);
        put16(archive, static_cast<std::uint32_t>(e.name.size()));
        put16(archive, 0);  // extra field
        archive += e.name;
        archive += data;
        if (e.data_descriptor) {
            put32(archive, 0x08074b50);
            put32(archive, crc);
            put32(archive, packed);
            put32(archive, size);
        }

        put32(directory, 0x02014b50);
        put16(directory, e.made_by);
        put16(directory, 20);  // version needed
        put16(directory, flags);
        put16(directory, e.method);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, packed);
        put32(directory, size);
        put16(directory, static_cast<std::uint32_t>(e.name.size()));
        put32(directory, 0);  // extra field and comment lengths
        put32(directory, 0);  // disk and internal attributes
        put32(directory, e.external_attributes);
        put32(directory, offset);
        directory += e.name;
    }
    const auto directory_offset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    put32(archive, 0x06054b50);
    put32(archive, 0);  // this disk, the directory's disk
    put16(archive, static_cast<std::uint32_t>(entries.size()));
    put16(archive, static_cast<std::uint32_t>(entries.size()));
    put32(archive, static_cast<std::uint32_t>(directory.size()));
    put32(archive, directory_offset);
    put16(archive, static_cast<std::uint32_t>(comment.size()));
    archive += comment;
    return archive;
}

}  // namespace hostlark::testing
