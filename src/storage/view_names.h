#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "model/records.h"

namespace hostlark {

// The words the configuration file keeps a view in. A word the program does not know reads as
// nothing, so that a file from a later version still loads.
inline constexpr std::array<std::string_view, SORT_MODE_COUNT> SORT_WORDS{
    "off", "down_first", "up_first", "name", "latency", "uptime"};
inline constexpr std::array<std::string_view, HISTORY_RANGE_COUNT> RANGE_WORDS{"8h", "24h", "7d",
                                                                             "30d", "1y"};

inline std::string_view sort_word(SortMode mode) {
    return SORT_WORDS[static_cast<std::size_t>(mode)];
}
inline std::string_view range_word(HistoryRange range) {
    return RANGE_WORDS[static_cast<std::size_t>(range)];
}
inline std::optional<SortMode> sort_from_word(std::string_view word) {
    for (std::size_t i = 0; i < SORT_WORDS.size(); ++i)
        if (SORT_WORDS[i] == word) return static_cast<SortMode>(i);
    return std::nullopt;
}
inline std::optional<HistoryRange> range_from_word(std::string_view word) {
    for (std::size_t i = 0; i < RANGE_WORDS.size(); ++i)
        if (RANGE_WORDS[i] == word) return static_cast<HistoryRange>(i);
    return std::nullopt;
}

}  // namespace hostlark
