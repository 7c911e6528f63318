#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "platform/result.h"

namespace hostlark::platform {

// SHA-256 through the system's cryptography provider (BCrypt). Windows only: POSIX builds
// take the digest from OpenSSL instead.
class SystemSha256 {
  public:
    using Digest = std::array<unsigned char, 32>;

    static Result<SystemSha256> start();

    SystemSha256(SystemSha256&&) noexcept;
    SystemSha256& operator=(SystemSha256&&) noexcept;
    ~SystemSha256();

    Result<void> add(std::string_view bytes);
    // Nothing can be added after it.
    Result<Digest> finish();

    struct Impl;

  private:
    explicit SystemSha256(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace hostlark::platform
