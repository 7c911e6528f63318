#pragma once

#include <csignal>
#include <cstdint>

namespace hostlark::testing {

// Lets no write grow a file past `bytes` (a full disk, in effect) for the guard's lifetime.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    std::uint64_t old_soft_ = 0;
    void (*old_handler_)(int) = nullptr;
};

}  // namespace hostlark::testing
