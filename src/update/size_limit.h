#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_naming.h"
#include "platform/result.h"

namespace hostlark {

inline constexpr std::uint64_t MIB = 1024 * 1024;

// Counts what passes through on the way to a sink and refuses the piece that would take the
// total past the limit, so that a reader stops there instead of taking all a sender offers.
class SizeLimit {
  public:
    // `what` names the data in the failure: "<what> is larger than <limit>".
    SizeLimit(std::uint64_t limit, std::string_view what) : limit_(limit), what_(what) {}
    platform::Result<void> take(std::size_t count) {
        if (count > limit_ - taken_)
            return platform::fail(std::string(what_) + " is larger than " +
                                  platform::size_text(limit_));
        taken_ += count;
        return {};
    }

  private:
    std::uint64_t limit_;
    std::string_view what_;
    std::uint64_t taken_ = 0;
};

}  // namespace hostlark
