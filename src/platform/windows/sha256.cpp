/*
 * Computes a SHA-256 digest in steps through the Windows CNG functions. start opens the provider
 * and creates a hash on it, add feeds bytes in as often as needed, and finish takes the digest and
 * ends the hash, so nothing may be added afterwards. Both handles live in Impl and are freed by
 * their wrappers on every path, including a start that fails halfway. Each failing call becomes an
 * Error naming the call and its status.
 */
#include <windows.h>
// bcrypt.h needs the types windows.h defines.
#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/sha256.h"

namespace hostlark::platform {
namespace {

Error bcrypt_error(const char* call, NTSTATUS status) {
    char code[16];
    // NTSTATUS is negative for errors; the cast prints its bits as eight hex digits, such as
    // 0xC000000D, which fit the buffer with the prefix and terminator.
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
    return Error(std::string("SHA-256 failed: ") + call + " returned " + code);
}

class AlgorithmHandle {
  public:
    AlgorithmHandle() = default;
    AlgorithmHandle(const AlgorithmHandle&) = delete;
    AlgorithmHandle& operator=(const AlgorithmHandle&) = delete;
    ~AlgorithmHandle() {
        if (handle_ != nullptr) ::BCryptCloseAlgorithmProvider(handle_, 0);
    }
    BCRYPT_ALG_HANDLE get() const { return handle_; }
    // For the open call to fill. It does not close a handle already held, so use it once, on an
    // empty wrapper.
    BCRYPT_ALG_HANDLE* out() { return &handle_; }

  private:
    BCRYPT_ALG_HANDLE handle_ = nullptr;
};

class HashHandle {
  public:
    HashHandle() = default;
    HashHandle(const HashHandle&) = delete;
    HashHandle& operator=(const HashHandle&) = delete;
    ~HashHandle() {
        if (handle_ != nullptr) ::BCryptDestroyHash(handle_);
    }
    BCRYPT_HASH_HANDLE get() const { return handle_; }
    BCRYPT_HASH_HANDLE* out() { return &handle_; }

  private:
    BCRYPT_HASH_HANDLE handle_ = nullptr;
};

}  // namespace

// The hash is destroyed before the provider it came from (members go in reverse order).
struct Sha256::Impl {
    AlgorithmHandle algorithm;
    HashHandle hash;
};

Sha256::Sha256(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// A moved-from Sha256 has no Impl, and add or finish on it would dereference null; it may only be
// assigned to or destroyed.
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

Result<Sha256> Sha256::start() {
    auto impl = std::make_unique<Impl>();
    NTSTATUS status =
        ::BCryptOpenAlgorithmProvider(impl->algorithm.out(), BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    if (!BCRYPT_SUCCESS(status)) return fail(bcrypt_error("BCryptOpenAlgorithmProvider", status));
    // No hash object buffer: the provider keeps its own (Windows 7 and later).
    status = ::BCryptCreateHash(impl->algorithm.get(), impl->hash.out(), nullptr, 0, nullptr, 0, 0);
    if (!BCRYPT_SUCCESS(status)) return fail(bcrypt_error("BCryptCreateHash", status));
    return Sha256(std::move(impl));
}

Result<void> Sha256::add(std::string_view bytes) {
    // BCryptHashData counts in ULONG, which is 32 bits on Windows.
    constexpr std::size_t MAX_PIECE = 1u << 30;
    while (!bytes.empty()) {
        // 2.5 GiB goes in as pieces of 1, 1 and 0.5 GiB; empty input makes no call and succeeds.
        const std::size_t count = std::min(bytes.size(), MAX_PIECE);
        // The parameter is not const, but BCryptHashData only reads the buffer.
        auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
        const NTSTATUS status =
            ::BCryptHashData(impl_->hash.get(), data, static_cast<ULONG>(count), 0);
        if (!BCRYPT_SUCCESS(status)) return fail(bcrypt_error("BCryptHashData", status));
        bytes.remove_prefix(count);
    }
    return {};
}

Result<Sha256::Digest> Sha256::finish() {
    Digest digest{};
    // The length passed must equal the algorithm's hash length, 32 bytes for SHA-256, or the call
    // fails.
    const NTSTATUS status =
        ::BCryptFinishHash(impl_->hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0);
    if (!BCRYPT_SUCCESS(status)) return fail(bcrypt_error("BCryptFinishHash", status));
    return digest;
}

}  // namespace hostlark::platform
