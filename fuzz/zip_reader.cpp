// Any bytes opened as a ZIP archive: every entry either reads or fails as a value, no piece is
// larger than the reader's 64 KiB, nothing beyond an entry's recorded size reaches the sink,
// and an entry that reads gives exactly its recorded size and CRC-32.

#include <zlib.h>

#include <string>

#include "platform/zip_reader.h"
#include "support.h"

using namespace hostlark;
using namespace hostlark::platform;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto reader = ZipReader::open(zip_bytes_of_memory(std::string(fuzz::as_text(data, size))));
    if (!reader) {
        require(!reader.error().text.empty(), "a refused archive says why");
        return 0;
    }
    for (std::size_t i = 0; i < reader->entries().size(); ++i) {
        auto entry = reader->open_entry(i);
        if (!entry) continue;
        const ZipEntryInfo& info = entry->info();
        std::uint64_t total = 0;
        uLong crc = crc32(0, Z_NULL, 0);
        auto read = entry->read([&](std::string_view piece) {
            require(piece.size() <= 65536, "pieces are at most 64 KiB");
            total += piece.size();
            require(total <= info.size, "no more than the recorded size reaches the sink");
            crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.data()),
                        static_cast<uInt>(piece.size()));
            return platform::Result<void>{};
        });
        if (read) {
            require(total == info.size, "an entry that reads has its recorded size");
            require(crc == info.crc32, "an entry that reads has its recorded CRC-32");
        } else {
            require(!read.error().text.empty(), "a failed read says why");
        }
    }
    return 0;
}
