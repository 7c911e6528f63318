/*
 * Reads ZIP archives without zip64, encryption or multiple disks, over a byte source that is
 * either a file or memory. Opening finds the end record near the end of the bytes, then parses the
 * central directory it points to into a list of entries. Opening an entry checks its local header
 * and works out where its data starts; reading it then passes the data, inflated if need be,
 * through a check of size and CRC to the caller's sink. Entry readers borrow the byte source from
 * the ZipReader, which must outlive them.
 */
#include "platform/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

namespace hostlark::platform {
namespace {

// Size of the input and output buffers, so the memory for reading an entry does not grow with the
// entry.
constexpr std::size_t PIECE = 65536;

constexpr std::uint32_t LOCAL_SIGNATURE = 0x04034b50;
constexpr std::uint32_t CENTRAL_SIGNATURE = 0x02014b50;
constexpr std::uint32_t END_SIGNATURE = 0x06054b50;
constexpr std::uint32_t ZIP64_LOCATOR_SIGNATURE = 0x07064b50;
// Sizes of the fixed parts; names, extra fields and comments follow them and are measured
// separately.
constexpr std::size_t LOCAL_HEADER_SIZE = 30;
constexpr std::size_t CENTRAL_HEADER_SIZE = 46;
constexpr std::size_t END_RECORD_SIZE = 22;
constexpr std::size_t ZIP64_LOCATOR_SIZE = 20;
constexpr std::size_t MAX_COMMENT = 65535;

constexpr std::uint16_t FLAG_ENCRYPTED = 0x0001;
constexpr std::uint16_t METHOD_STORED = 0;
constexpr std::uint16_t METHOD_DEFLATED = 8;

platform::Error not_a_zip() {
    return platform::Error("not a zip archive");
}

platform::Error zip64_refused() {
    return platform::Error("zip64 archives are not supported");
}

// ZIP numbers are little-endian and may sit at odd addresses, so they are put together byte by
// byte. The unsigned view keeps bytes from 0x80 up from being sign-extended. The caller makes sure
// the bytes are there.
std::uint16_t u16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::uint32_t u32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    // Each byte is widened before its shift; as an int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

class MemoryBytes final : public ZipBytes {
  public:
    explicit MemoryBytes(std::string bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    platform::Result<void> read_at(std::uint64_t offset, char* out, std::size_t count) override {
        // The offset is tested first so that the subtraction cannot wrap, and the count is
        // compared with what is left because offset + count could overflow.
        if (offset > bytes_.size() || count > bytes_.size() - offset)
            return platform::fail("archive is truncated");
        std::copy_n(bytes_.data() + offset, count, out);
        return {};
    }

  private:
    std::string bytes_;
};

class FileBytes final : public ZipBytes {
  public:
    FileBytes(std::ifstream in, std::uint64_t size) : in_(std::move(in)), size_(size) {}
    std::uint64_t size() const override { return size_; }
    // Seeks on each call, so readers of several entries can take turns on the one stream, but not
    // from two threads at once.
    platform::Result<void> read_at(std::uint64_t offset, char* out, std::size_t count) override {
        // A short read leaves the fail and end-of-file bits set, and the seek would fail until
        // they are cleared.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(out, static_cast<std::streamsize>(count));
        if (!in_ || in_.gcount() != static_cast<std::streamsize>(count))
            return platform::fail("archive could not be read");
        return {};
    }

  private:
    std::ifstream in_;
    std::uint64_t size_;
};

struct EndRecord {
    // Offset of the record from the start of the bytes; the central directory has to end at or
    // before it.
    std::uint64_t position = 0;
    std::uint32_t directory_offset = 0;
    std::uint32_t directory_size = 0;
    std::uint16_t entry_count = 0;
};

// The end record sits after the central directory and before a comment of up to 64 KiB, so it
// is looked for from the end backwards; the last one whose comment fits the file wins.
platform::Result<EndRecord> find_end_record(ZipBytes& bytes) {
    const std::uint64_t size = bytes.size();
    if (size < END_RECORD_SIZE) return platform::fail(not_a_zip());
    // At most 22 + 65535 = 65557 bytes are read, as the record cannot start further from the end
    // than that.
    const std::size_t tail_size =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, END_RECORD_SIZE + MAX_COMMENT));
    std::string tail(tail_size, '\0');
    if (auto read = bytes.read_at(size - tail_size, tail.data(), tail_size); !read)
        return platform::fail(read.error());
    // Starts at the last place a whole record fits. The condition compares before it decrements,
    // so offset 0 is tried and the unsigned index is not used after wrapping: a 22-byte file gives
    // just offset 0.
    for (std::size_t at = tail_size - END_RECORD_SIZE + 1; at-- > 0;) {
        const char* p = tail.data() + at;
        if (u32(p) != END_SIGNATURE) continue;
        // The signature's bytes can also occur inside a comment. With 10 bytes left after the
        // fixed part, a comment length of 50 rules the match out and the search goes on.
        if (at + END_RECORD_SIZE + u16(p + 20) > tail_size) continue;
        EndRecord end;
        end.position = size - tail_size + at;
        const std::uint16_t disk = u16(p + 4);
        const std::uint16_t directory_disk = u16(p + 6);
        const std::uint16_t on_this_disk = u16(p + 8);
        end.entry_count = u16(p + 10);
        end.directory_size = u32(p + 12);
        end.directory_offset = u32(p + 16);
        // A zip64 locator stands directly before the end record. The test on `at` comes first so
        // that the look back stays inside the buffer.
        const bool locator =
            at >= ZIP64_LOCATOR_SIZE && u32(p - ZIP64_LOCATOR_SIZE) == ZIP64_LOCATOR_SIGNATURE;
        // A field with all bits set means that the real value is in the zip64 record, so it cannot
        // be used as a count, size or offset.
        if (locator || end.entry_count == 0xFFFF || end.directory_size == 0xFFFFFFFF ||
            end.directory_offset == 0xFFFFFFFF)
            return platform::fail(zip64_refused());
        if (disk != 0 || directory_disk != 0 || on_this_disk != end.entry_count)
            return platform::fail("archives split across disks are not supported");
        return end;
    }
    return platform::fail(not_a_zip());
}

platform::Result<std::vector<ZipEntryInfo>> read_central_directory(ZipBytes& bytes,
                                                                   const EndRecord& end) {
    // Added in 64 bits, since two 32-bit values can wrap to a small sum. A gap between the
    // directory and the end record is accepted.
    if (std::uint64_t{end.directory_offset} + end.directory_size > end.position)
        return platform::fail("central directory lies outside the archive");
    // Checked against the file's real size above, so this allocation is bounded by it.
    std::string directory(end.directory_size, '\0');
    if (auto read = bytes.read_at(end.directory_offset, directory.data(), directory.size()); !read)
        return platform::fail(read.error());
    const platform::Error damaged{"central directory is damaged"};
    // Each entry takes at least 46 bytes, so a count of 1000 with a directory of under 46000 bytes
    // is refused before memory is reserved for it.
    if (std::size_t{end.entry_count} * CENTRAL_HEADER_SIZE > directory.size())
        return platform::fail(damaged);
    std::vector<ZipEntryInfo> entries;
    entries.reserve(end.entry_count);
    std::size_t at = 0;
    for (std::size_t i = 0; i < end.entry_count; ++i) {
        // The checks in each round keep `at` within the directory, so this subtraction does not
        // wrap.
        if (directory.size() - at < CENTRAL_HEADER_SIZE) return platform::fail(damaged);
        const char* p = directory.data() + at;
        if (u32(p) != CENTRAL_SIGNATURE) return platform::fail(damaged);
        // Lengths of the name, extra field and comment, which follow the fixed part in that order;
        // together they lead to the next header.
        const std::size_t variable = std::size_t{u16(p + 28)} + u16(p + 30) + u16(p + 32);
        if (directory.size() - at - CENTRAL_HEADER_SIZE < variable) return platform::fail(damaged);
        ZipEntryInfo entry;
        // The high byte is the system and the low byte a version: 0x031E gives 3, Unix.
        entry.made_by_system = static_cast<std::uint8_t>(u16(p + 4) >> 8);
        entry.flags = u16(p + 8);
        entry.method = u16(p + 10);
        entry.crc32 = u32(p + 16);
        entry.compressed_size = u32(p + 20);
        entry.size = u32(p + 24);
        entry.external_attributes = u32(p + 38);
        entry.local_header_offset = u32(p + 42);
        if (entry.compressed_size == 0xFFFFFFFF || entry.size == 0xFFFFFFFF ||
            entry.local_header_offset == 0xFFFFFFFF)
            return platform::fail(zip64_refused());
        // The name is kept as the bytes stored, with no change of character set or separators.
        entry.name.assign(p + CENTRAL_HEADER_SIZE, u16(p + 28));
        entries.push_back(std::move(entry));
        at += CENTRAL_HEADER_SIZE + variable;
    }
    return entries;
}

class Inflater {
  public:
    Inflater() = default;
    // zlib's internal state points back to its z_stream, so a copy or a move would break the
    // stream.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    ~Inflater() {
        // Only a stream that inflateInit2 accepted has state to free.
        if (started_) inflateEnd(&stream_);
    }
    // Raw deflate data, as ZIP holds it: no zlib header or trailer.
    bool start() {
        // Negative window bits select raw deflate; the size is the largest, so data written with
        // any smaller window can be read too.
        started_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK;
        return started_;
    }
    z_stream& stream() { return stream_; }

  private:
    z_stream stream_{};
    bool started_ = false;
};

// Counts and checks what goes to the sink: never more than the recorded size.
class CheckedSink {
  public:
    // Keeps a reference to the sink, which must live as long as this object. The starting CRC is
    // zlib's own initial value.
    CheckedSink(const ZipSink& sink, std::uint32_t expected_size)
        : sink_(sink), expected_size_(expected_size), crc_(crc32(0, Z_NULL, 0)) {}
    platform::Result<void> put(const char* data, std::size_t count) {
        // produced_ does not pass expected_size_, so the difference cannot wrap. With 100 bytes
        // recorded and 90 delivered, a piece of 11 is refused before the sink sees any of it.
        if (count > expected_size_ - produced_) return platform::fail("entry size mismatch");
        produced_ += count;
        crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(count));
        return sink_(std::string_view(data, count));
    }
    // Call once after the last piece: put catches too much data, while too little shows only here.
    // The size goes first, as a short entry would mostly fail the CRC as well and get the less
    // exact message.
    platform::Result<void> finish(std::uint32_t expected_crc) const {
        if (produced_ != expected_size_) return platform::fail("entry size mismatch");
        if (crc_ != expected_crc) return platform::fail("CRC mismatch");
        return {};
    }

  private:
    const ZipSink& sink_;
    std::uint64_t expected_size_;
    std::uint64_t produced_ = 0;
    uLong crc_;
};

}  // namespace

platform::Result<std::unique_ptr<ZipBytes>> zip_bytes_of_file(const std::filesystem::path& path) {
    std::error_code error;
    // The size is taken once, and later bounds checks use it; if the file shrinks afterwards,
    // read_at reports the short read.
    const std::uint64_t size = std::filesystem::file_size(path, error);
    if (error) return platform::fail(error.message());
    std::ifstream in(path, std::ios::binary);
    if (!in) return platform::fail("archive could not be read");
    return std::unique_ptr<ZipBytes>(new FileBytes(std::move(in), size));
}

std::unique_ptr<ZipBytes> zip_bytes_of_memory(std::string bytes) {
    return std::make_unique<MemoryBytes>(std::move(bytes));
}

platform::Result<ZipReader> ZipReader::open(const std::filesystem::path& path) {
    auto bytes = zip_bytes_of_file(path);
    if (!bytes) return platform::fail(bytes.error());
    return open(std::move(*bytes));
}

// Both parsing steps borrow the bytes, and ownership passes to the ZipReader only when they have
// succeeded; on failure the source is closed on return.
platform::Result<ZipReader> ZipReader::open(std::unique_ptr<ZipBytes> bytes) {
    auto end = find_end_record(*bytes);
    if (!end) return platform::fail(end.error());
    auto entries = read_central_directory(*bytes, *end);
    if (!entries) return platform::fail(entries.error());
    return ZipReader(std::move(bytes), std::move(*entries));
}

platform::Result<ZipEntryReader> ZipReader::open_entry(std::size_t index) const {
    if (index >= entries_.size()) return platform::fail("no such entry");
    const ZipEntryInfo& entry = entries_[index];
    // Encryption and method are checked before any read, so an entry that cannot be decoded fails
    // here and not halfway through its data.
    if (entry.flags & FLAG_ENCRYPTED) return platform::fail("entry is encrypted");
    if (entry.method != METHOD_STORED && entry.method != METHOD_DEFLATED)
        return platform::fail("compression method " + std::to_string(entry.method) +
                              " is not supported");
    const platform::Error outside{"entry lies outside the archive"};
    const std::uint64_t size = bytes_->size();
    if (std::uint64_t{entry.local_header_offset} + LOCAL_HEADER_SIZE > size)
        return platform::fail(outside);
    std::array<char, LOCAL_HEADER_SIZE> local{};
    if (auto read = bytes_->read_at(entry.local_header_offset, local.data(), local.size()); !read)
        return platform::fail(read.error());
    if (u32(local.data()) != LOCAL_SIGNATURE) return platform::fail("local header is damaged");
    // The local header's name and extra field may differ in length from the central
    // directory's; the sizes come from the central directory, which a data descriptor (flag
    // bit 3) leaves the local header without.
    const std::uint64_t data_offset = std::uint64_t{entry.local_header_offset} + LOCAL_HEADER_SIZE +
                                      u16(local.data() + 26) + u16(local.data() + 28);
    // Testing the start first keeps the subtraction from wrapping: with 1000 bytes and data at
    // 900, a compressed size of 101 is refused.
    if (data_offset > size || entry.compressed_size > size - data_offset)
        return platform::fail(outside);
    // Stored data is its own content, so the two sizes have to agree.
    if (entry.method == METHOD_STORED && entry.compressed_size != entry.size)
        return platform::fail("entry size mismatch");
    return ZipEntryReader(*bytes_, entry, data_offset);
}

// Position and remaining count are local, so each call begins again at the entry's first byte and
// can be repeated.
platform::Result<void> ZipEntryReader::read(const ZipSink& sink) const {
    CheckedSink out(sink, info_.size);
    std::vector<char> input(PIECE);
    std::uint64_t offset = data_offset_;
    std::uint64_t left = info_.compressed_size;
    // Fills the input buffer with the next piece of the entry, overwriting the one before. 150000
    // bytes come as 65536, 65536 and 18928; it does not read past the entry's compressed size.
    auto next_input = [&]() -> platform::Result<std::size_t> {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, PIECE));
        if (auto read = bytes_->read_at(offset, input.data(), count); !read)
            return platform::fail(read.error());
        offset += count;
        left -= count;
        return count;
    };

    if (info_.method == METHOD_STORED) {
        // An empty entry skips the loop and still goes through finish, where its recorded CRC has
        // to be 0.
        while (left > 0) {
            auto count = next_input();
            if (!count) return platform::fail(count.error());
            if (auto put = out.put(input.data(), *count); !put) return platform::fail(put.error());
        }
        return out.finish(info_.crc32);
    }

    Inflater inflater;
    if (!inflater.start()) return platform::fail("the decompressor could not start");
    z_stream& z = inflater.stream();
    std::vector<char> output(PIECE);
    const platform::Error damaged{"entry data is damaged"};
    // Goes on until zlib reports the end of the stream, not until the input runs out, since one
    // input piece can expand into many output pieces.
    for (int status = Z_OK; status != Z_STREAM_END;) {
        // New input is read only when zlib has used up the old, because next_in points into the
        // same buffer.
        if (z.avail_in == 0 && left > 0) {
            auto count = next_input();
            if (!count) return platform::fail(count.error());
            z.next_in = reinterpret_cast<Bytef*>(input.data());
            z.avail_in = static_cast<uInt>(*count);
        }
        // The whole output buffer is offered again each round; the sink has already been given the
        // previous contents, so it must not keep the view it was passed.
        z.next_out = reinterpret_cast<Bytef*>(output.data());
        z.avail_out = static_cast<uInt>(output.size());
        status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_MEM_ERROR) return platform::fail("out of memory");
        // Output still held back is let out with no input left; Z_BUF_ERROR then means that
        // the stream wants more than the entry holds.
        if (status != Z_OK && status != Z_STREAM_END) return platform::fail(damaged);
        // zlib lowers avail_out by what it wrote: 65536 offered and 60000 left means 5536 bytes
        // for the sink. The round that ends the stream can carry output too, so this comes before
        // the loop's test.
        const std::size_t produced = output.size() - z.avail_out;
        if (produced > 0)
            if (auto put = out.put(output.data(), produced); !put)
                return platform::fail(put.error());
    }
    // Bytes after the end of the deflate stream but within the entry are left alone, as
    // other readers do.
    return out.finish(info_.crc32);
}

}  // namespace hostlark::platform
