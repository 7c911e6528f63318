#include "report/summary_period.h"

#include <array>
#include <cstdint>
#include <utility>

#include "text/number.h"

namespace hostlark::report {
namespace {

using std::chrono::seconds;

// Largest first, so that since_text finds the unit that reads shortest.
constexpr std::array<std::pair<char, std::int64_t>, 5> UNITS{{
    {'y', 365 * 86'400},
    {'w', 7 * 86'400},
    {'d', 86'400},
    {'h', 3'600},
    {'m', 60},
}};

}  // namespace

std::optional<seconds> parse_since(std::string_view text) {
    if (text.size() < 2 || text.front() < '0' || text.front() > '9') return std::nullopt;
    const char unit = text.back();
    const auto count = parse_u64(text.substr(0, text.size() - 1));
    if (!count) return std::nullopt;
    for (const auto& [name, unit_s] : UNITS) {
        if (name != unit) continue;
        // Checked before multiplying, so that no count wraps into the limits.
        if (*count > static_cast<std::uint64_t>(MAX_SINCE.count() / unit_s)) return std::nullopt;
        const seconds length(static_cast<std::int64_t>(*count) * unit_s);
        if (length < MIN_SINCE) return std::nullopt;
        return length;
    }
    return std::nullopt;
}

std::string since_text(seconds length) {
    for (const auto& [name, unit_s] : UNITS)
        // "7d" is how a week is read back in every default and example.
        if (name != 'w' && length.count() > 0 && length.count() % unit_s == 0)
            return std::to_string(length.count() / unit_s) + name;
    return std::to_string(length.count()) + "s";
}

}  // namespace hostlark::report
