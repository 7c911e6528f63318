// Windows has no libzip: the archive interface is served by the program's own reader.

#include "platform/zip_archive.h"

#include "platform/zip_entry_kind.h"
#include "platform/zip_reader.h"

namespace hostlark::platform {

// Owns the reader and, through it, the archive's bytes. Being on the heap, it stays in place when
// the ZipArchive is moved.
struct ZipArchive::Impl {
    explicit Impl(ZipReader r) : reader(std::move(r)) {}
    ZipReader reader;
};

struct ZipEntry::Impl {
    explicit Impl(ZipEntryReader r) : reader(std::move(r)) {}
    ZipEntryReader reader;
};

ZipArchive::ZipArchive(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

platform::Result<ZipArchive> ZipArchive::open(const std::filesystem::path& path) {
    auto reader = ZipReader::open(path);
    if (!reader) return fail(reader.error());
    return ZipArchive(std::make_unique<Impl>(std::move(*reader)));
}

std::size_t ZipArchive::entry_count() const {
    return impl_->reader.entries().size();
}

// The entry's reader refers to the bytes the archive's reader owns and does not share ownership,
// which is why the entry has to go first. An index out of range comes back as an error.
platform::Result<ZipEntry> ZipArchive::open_entry(std::size_t index) {
    auto entry = impl_->reader.open_entry(index);
    if (!entry) return fail(entry.error());
    return ZipEntry(std::make_unique<ZipEntry::Impl>(std::move(*entry)));
}

ZipEntry::ZipEntry(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipEntry::ZipEntry(ZipEntry&&) noexcept = default;
ZipEntry& ZipEntry::operator=(ZipEntry&&) noexcept = default;
ZipEntry::~ZipEntry() = default;

const std::string& ZipEntry::name() const {
    return impl_->reader.info().name;
}

// Judged from the central directory's fields alone, without reading any of the entry's data.
bool ZipEntry::is_regular_file() const {
    const ZipEntryInfo& info = impl_->reader.info();
    return zip_entry_is_regular_file(info.name, info.made_by_system, info.external_attributes);
}

platform::Result<void> ZipEntry::read(
    const std::function<platform::Result<void>(std::string_view)>& sink) {
    // Size and CRC are settled only after the last piece, so the sink may have received data when
    // this fails; a caller must discard what it wrote on any error.
    return impl_->reader.read(sink);
}

}  // namespace hostlark::platform
