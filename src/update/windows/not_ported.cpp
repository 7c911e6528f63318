// The Windows side of the self-update that is not written yet: BCrypt for Sha256 (behind the
// platform layer, whose headers alone may include it) and a ZIP reader of its own. Until then
// `u` fails at the checksum or the extraction; the rest of the program is unaffected.

#include "update/sha256.h"
#include "update/zip_archive.h"

namespace hostlark {
namespace {

Error not_ported() {
    return Error{"not available in the Windows build yet"};
}

}  // namespace

struct ZipArchive::Impl {};
struct ZipEntry::Impl {
    std::string name;
};

ZipArchive::ZipArchive(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

Result<ZipArchive> ZipArchive::open(const std::filesystem::path&) {
    return not_ported();
}

std::size_t ZipArchive::entry_count() const {
    return 0;
}

Result<ZipEntry> ZipArchive::open_entry(std::size_t) {
    return not_ported();
}

ZipEntry::ZipEntry(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipEntry::ZipEntry(ZipEntry&&) noexcept = default;
ZipEntry& ZipEntry::operator=(ZipEntry&&) noexcept = default;
ZipEntry::~ZipEntry() = default;

const std::string& ZipEntry::name() const {
    return impl_->name;
}

Result<void> ZipEntry::read(const std::function<Result<void>(std::string_view)>&) {
    return not_ported();
}

struct Sha256::Impl {};

Sha256::Sha256(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

Result<Sha256> Sha256::start() {
    return not_ported();
}

Result<void> Sha256::add(std::string_view) {
    return not_ported();
}

Result<std::string> Sha256::finish_hex() {
    return not_ported();
}

}  // namespace hostlark
