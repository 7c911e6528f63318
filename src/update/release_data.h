#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "update/size_limit.h"

// The release data the API sends, read with limits that keep a broken or hostile server from
// costing memory and time: GitHub's answer is tens of kilobytes, a few levels deep, with a
// tag of a few characters.
namespace hostlark {

inline constexpr std::uint64_t MAX_RELEASE_DATA = 1 * MIB;
inline constexpr std::size_t MAX_TAG_LENGTH = 64;
inline constexpr int MAX_JSON_DEPTH = 32;

// Whether no array or object in `json` lies more than `max_depth` levels deep. It looks only
// at brackets outside strings, so it answers for malformed text too, which the parser then
// refuses.
bool json_depth_within(std::string_view json, int max_depth);

// The release data as a JSON object; nothing when it is not one or nests deeper than
// MAX_JSON_DEPTH. The depth is checked before anything is built.
std::optional<nlohmann::json> parse_release_data(std::string_view text);

// The release's tag_name without its leading "v"s; nothing unless it is a string of at most
// MAX_TAG_LENGTH bytes.
std::optional<std::string> release_version(const nlohmann::json& release);

}  // namespace hostlark
