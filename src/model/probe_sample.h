#pragma once

#include <cstdint>
#include <optional>

namespace hostlark {

// What one probe came to, as the link figures read it.
struct ProbeSample {
    bool up = false;
    double latency_ms = 0;  // the median of its replies' times; 0 when down
    std::uint32_t sent = 1;
    std::uint32_t received = 0;
    // The mean absolute difference of consecutive replies' times, over received - 1 pairs;
    // none when fewer than two replies came or one of them gave no time.
    std::optional<double> jitter_ms = std::nullopt;
    // Some echoes came back and some did not.
    bool partly_lost() const { return received > 0 && received < sent; }
    friend bool operator==(const ProbeSample&, const ProbeSample&) = default;
};

}  // namespace hostlark
