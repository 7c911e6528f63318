#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "update/endpoint.h"

namespace hostlark {

inline constexpr const char* UPDATE_USER_AGENT = "hostlark-update";

// The release to install, as its data names it.
struct ReleaseInfo {
    std::string download_url;
    std::optional<std::string> checksum;  // absent when the release notes give none
    friend bool operator==(const ReleaseInfo&, const ReleaseInfo&) = default;
};

// The first word of the first line of `notes` that names `asset` and has at least two words:
// the digest in a line such as "<sha256>  <asset>". Nothing when no line qualifies.
std::optional<std::string> find_asset_checksum(std::string_view asset, std::string_view notes);

// Reads the release data for `asset`; nothing unless its tag, without leading "v"s, is exactly
// `expected_version` and it lists the asset with a download address.
std::optional<ReleaseInfo> parse_release(std::string_view json, std::string_view expected_version,
                                         std::string_view asset);

// Asks the endpoint for the latest release and reads it for this build's ASSET_NAME.
std::optional<ReleaseInfo> fetch_release(const std::string& expected_version,
                                         const Endpoint& endpoint);

}  // namespace hostlark
