#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace hostlark::platform {

inline constexpr std::size_t SHA256_BLOCK_READ = 8192;

// A SHA-256 digest fed piece by piece, computed by the system's cryptography: OpenSSL on
// POSIX, BCrypt on Windows.
class Sha256 {
  public:
    using Digest = std::array<unsigned char, 32>;

    static Result<Sha256> start();

    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    ~Sha256();

    Result<void> add(std::string_view bytes);
    // Nothing can be added after it.
    Result<Digest> finish();
    // The digest as 64 lowercase hexadecimal characters. Nothing can be added after it.
    Result<std::string> finish_hex();

    struct Impl;

  private:
    explicit Sha256(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// 64 lowercase hexadecimal characters.
std::string sha256_hex(const Sha256::Digest& digest);

// The SHA-256 of the file's content, read in blocks of SHA256_BLOCK_READ bytes, as 64
// lowercase hexadecimal characters.
Result<std::string> sha256_file_hex(const std::filesystem::path& path);

}  // namespace hostlark::platform
