/*
 * Feeds bytes into an OpenSSL digest context held behind a pointer. A start hands over a ready
 * context, adds extend it in call order and finish takes the result out. A moved-from object has
 * no context, so none of these may be called on it.
 */
#include <openssl/err.h>
#include <openssl/evp.h>

#include "platform/sha256.h"

namespace hostlark::platform {
namespace {

Error openssl_error() {
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    return Error(text[0] ? text : "the digest failed");
}

}  // namespace

struct Sha256::Impl {
    explicit Impl(EVP_MD_CTX* c) : context(c) {}
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() { EVP_MD_CTX_free(context); }
    EVP_MD_CTX* context;
};

Sha256::Sha256(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

Result<Sha256> Sha256::start() {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (context == nullptr) return fail(openssl_error());
    // Owned before the initialisation, so that the context is freed when that fails.
    std::unique_ptr<Impl> impl(new Impl(context));
    if (EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) return fail(openssl_error());
    return Sha256(std::move(impl));
}

Result<void> Sha256::add(std::string_view bytes) {
    if (EVP_DigestUpdate(impl_->context, bytes.data(), bytes.size()) != 1)
        return fail(openssl_error());
    return {};
}

Result<Sha256::Digest> Sha256::finish() {
    Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(impl_->context, digest.data(), &length) != 1)
        return fail(openssl_error());
    // The array was sized for 32 bytes; any other length would leave it partly filled.
    if (length != digest.size()) return fail("the digest has an unexpected length");
    return digest;
}

}  // namespace hostlark::platform
