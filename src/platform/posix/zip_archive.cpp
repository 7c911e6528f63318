/*
 * Reads zip archives through libzip: an archive is opened read only, its entries are opened by
 * index, and an entry's content is pushed to a sink piece by piece. Both classes own their libzip
 * handle and close it on destruction. An entry keeps no hold on its archive, so the archive must
 * stay alive while the entry is read.
 */
#include <zip.h>

#include <vector>

#include "platform/zip_archive.h"
#include "platform/zip_entry_kind.h"

namespace hostlark::platform {
namespace {

constexpr std::size_t READ_PIECE = 65536;

platform::Error zip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // Copied into the Error first: the string may belong to the zip_error_t, which the next call
    // clears.
    platform::Error text{zip_error_strerror(&error)};
    zip_error_fini(&error);
    return text;
}

}  // namespace

struct ZipArchive::Impl {
    explicit Impl(zip_t* a) : archive(a) {}
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() { zip_discard(archive); }  // read only: nothing to write back
    zip_t* archive;
};

struct ZipEntry::Impl {
    Impl(zip_file_t* f, std::string n, bool r) : file(f), name(std::move(n)), regular(r) {}
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() { zip_fclose(file); }
    zip_file_t* file;
    std::string name;
    bool regular;
};

ZipArchive::ZipArchive(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

platform::Result<ZipArchive> ZipArchive::open(const std::filesystem::path& path) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    // There is no archive to ask for its error yet, so the text is built from the code.
    if (archive == nullptr) return platform::fail(zip_error_text(code));
    return ZipArchive(std::unique_ptr<Impl>(new Impl(archive)));
}

std::size_t ZipArchive::entry_count() const {
    const zip_int64_t n = zip_get_num_entries(impl_->archive, 0);
    // A negative count, libzip's sign of failure, becomes 0, so that the cast cannot turn it into
    // a huge number.
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

platform::Result<ZipEntry> ZipArchive::open_entry(std::size_t index) {
    const auto i = static_cast<zip_uint64_t>(index);
    // The raw flag gives the name's bytes as stored, without conversion. An index past the end
    // gives null here and ends as a failure.
    const char* name = zip_get_name(impl_->archive, i, ZIP_FL_ENC_RAW);
    if (name == nullptr) return platform::fail(zip_strerror(impl_->archive));
    std::string stored(name);
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(impl_->archive, i, 0, &system, &attributes) != 0)
        return platform::fail(zip_strerror(impl_->archive));
    const bool regular = zip_entry_is_regular_file(stored, system, attributes);
    // Without a password libzip refuses an encrypted entry here.
    zip_file_t* file = zip_fopen_index(impl_->archive, i, 0);
    if (file == nullptr) return platform::fail(zip_strerror(impl_->archive));
    return ZipEntry(
        std::unique_ptr<ZipEntry::Impl>(new ZipEntry::Impl(file, std::move(stored), regular)));
}

ZipEntry::ZipEntry(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipEntry::ZipEntry(ZipEntry&&) noexcept = default;
ZipEntry& ZipEntry::operator=(ZipEntry&&) noexcept = default;
ZipEntry::~ZipEntry() = default;

const std::string& ZipEntry::name() const {
    return impl_->name;
}

bool ZipEntry::is_regular_file() const {
    return impl_->regular;
}

// The views given to the sink point into one reused buffer and are valid only during the call.
// 150000 bytes take at least three reads, then one that returns 0. Pieces reach the sink before
// the checksum is known, so they count only once this succeeds. The position stays in the handle:
// a second call does not start over.
platform::Result<void> ZipEntry::read(
    const std::function<platform::Result<void>(std::string_view)>& sink) {
    std::vector<char> buffer(READ_PIECE);
    for (;;) {
        // libzip checks the entry's CRC when it reaches the end.
        const zip_int64_t n = zip_fread(impl_->file, buffer.data(), buffer.size());
        if (n < 0) return platform::fail(zip_file_strerror(impl_->file));
        if (n == 0) return {};
        if (auto taken = sink(std::string_view(buffer.data(), static_cast<std::size_t>(n))); !taken)
            return platform::fail(taken.error());
    }
}

}  // namespace hostlark::platform
