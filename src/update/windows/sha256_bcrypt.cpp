/*
 * Implements Sha256 on top of the system's digest, which Impl holds so that the header needs no
 * platform type.
 */
#include "platform/sha256_windows.h"
#include "update/sha256.h"

namespace hostlark {

struct Sha256::Impl {
    explicit Impl(platform::SystemSha256 d) : digest(std::move(d)) {}
    platform::SystemSha256 digest;
};

Sha256::Sha256(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// A moved-from Sha256 has a null impl_, so neither add nor finish_hex may be called on it.
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
// Defaulted here because unique_ptr can only delete Impl where its type is complete.
Sha256::~Sha256() = default;

platform::Result<Sha256> Sha256::start() {
    auto digest = platform::SystemSha256::start();
    if (!digest) return platform::fail(digest.error());
    return Sha256(std::make_unique<Impl>(std::move(*digest)));
}

platform::Result<void> Sha256::add(std::string_view bytes) {
    return impl_->digest.add(bytes);
}

platform::Result<std::string> Sha256::finish_hex() {
    auto digest = impl_->digest.finish();
    if (!digest) return platform::fail(digest.error());
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * digest->size());
    for (const unsigned char byte : *digest) {
        // High half first: 0xA7 gives "a", then "7". Each half is 0 to 15, so it stays inside HEX.
        text.push_back(HEX[byte >> 4]);
        text.push_back(HEX[byte & 0x0F]);
    }
    return text;
}

}  // namespace hostlark
