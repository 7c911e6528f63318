#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace hostlark {

inline constexpr std::size_t SHA256_BLOCK_READ = 8192;

// A SHA-256 digest fed piece by piece.
class Sha256 {
  public:
    static platform::Result<Sha256> start();

    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    ~Sha256();

    platform::Result<void> add(std::string_view bytes);
    // 64 lowercase hexadecimal characters. Nothing can be added after it.
    platform::Result<std::string> finish_hex();

    struct Impl;

  private:
    explicit Sha256(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The SHA-256 of the file's content, read in blocks of SHA256_BLOCK_READ bytes, as 64
// lowercase hexadecimal characters.
platform::Result<std::string> sha256_file_hex(const std::filesystem::path& path);

}  // namespace hostlark
