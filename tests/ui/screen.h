#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/app.h"
#include "support/test_support.h"
#include "term/buffer.h"
#include "ui/draw.h"
#include "ui/drawing.h"

namespace hostlark {

// Screen checks compare drawn cells with a theme's roles.
inline bool operator==(const term::Rgb& drawn, const Rgb& role) {
    return drawn == ui::rgb(role);
}

}  // namespace hostlark

namespace hostlark::testing {

using ui::rgb;

// A rendered frame with the lookups screen tests need.
struct Screen {
    term::Buffer buf;
    FrameResult result;  // what the frame told the loop

    std::string row(std::uint16_t y) const { return buf.row_text(y); }
    std::vector<std::string> rows() const;
    // Every row numbered, for failure messages.
    std::string dump() const;
    // `n` cells from (x, y) as text.
    std::string text(std::uint16_t x, std::uint16_t y, std::uint16_t n) const;
    // Where `needle` first starts, row by row (every cell holding one narrow character).
    std::optional<std::pair<std::uint16_t, std::uint16_t>> find(std::string_view needle) const;
    const term::Cell& at(std::uint16_t x, std::uint16_t y) const { return buf.cell(x, y); }
};

// Local time is UTC for the guard's lifetime, so that clock and log texts are fixed.
class UtcZone {
  public:
    UtcZone();
    ~UtcZone();
    UtcZone(const UtcZone&) = delete;
    UtcZone& operator=(const UtcZone&) = delete;

  private:
    std::optional<ScopedEnv> env_;
};

// 2025-03-07 14:05:09 UTC.
std::chrono::system_clock::time_point fixed_now();

Screen render(const App& app, std::uint16_t width, std::uint16_t height,
              const DrawContext& ctx = {});

// A host with counters and history from `samples` (oldest first; 0 = down).
HostConfig host(std::string name, std::string group = "", std::optional<std::string> alias = {},
                std::uint64_t interval_m = 2);
HostState state(const HostConfig& config, bool up, double latency_ms,
                const std::vector<std::uint64_t>& samples);

// A palette named "test" whose roles all differ, so that every colour check can tell
// roles apart (the real palettes share values between roles).
Theme distinct_theme();

// The test palette first, then the four real ones from index BTOP on.
inline constexpr std::size_t BTOP = 1;
App app_with(std::vector<std::pair<HostConfig, HostState>> hosts);

}  // namespace hostlark::testing
