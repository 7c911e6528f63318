#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hostlark {

// What a host or a configuration gets when nothing says otherwise: in the built-in
// configuration, the lenient reading, the CSV import, the add form and the effective group.
inline constexpr std::uint64_t DEFAULT_INTERVAL_M = 2;
inline constexpr std::string_view DEFAULT_GROUP = "default";
inline constexpr std::uint64_t DEFAULT_TIMEOUT_MS = 1000;
inline constexpr std::uint64_t DEFAULT_GRAPH_WIDTH = 20;

// The longest name a host can have: a DNS name is at most 253 bytes written out.
inline constexpr std::size_t MAX_HOST_NAME_BYTES = 253;

}  // namespace hostlark
