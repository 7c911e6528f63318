// The Windows side of the self-update is not written yet: WinHTTP for https_get, BCrypt for
// Sha256, a ZIP reader of its own and the PowerShell updater script for install_executable
// (WinHTTP and BCrypt behind the platform layer, whose headers alone may include them). Until
// then every request fails, so the release check never announces a release and `u` answers
// "no update available"; the rest of the program is unaffected.

#include "update/https_client.h"
#include "update/install.h"
#include "update/sha256.h"
#include "update/zip_archive.h"

namespace hostlark {
namespace {

Error not_ported() {
    return Error{"not available in the Windows build yet"};
}

}  // namespace

Result<void> https_get(const HttpsGet&, const BodySink&) {
    return not_ported();
}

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

Result<void> install_executable(const std::filesystem::path&, const std::filesystem::path&) {
    return Error{"updater script failed: " + not_ported().text};
}

}  // namespace hostlark
