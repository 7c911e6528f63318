#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/ui_channel.h"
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

// The digest of the first checksum line for `asset` in `notes`: 64 hexadecimal digits, one or
// two spaces or a space and "*" (as sha256sum writes it), and exactly the asset's name, with
// nothing else on the line but blanks around it. A line that merely mentions the asset, or
// names another file such as its signature, does not count. Nothing when no line qualifies.
std::optional<std::string> find_asset_checksum(std::string_view asset, std::string_view notes);

// Reads the release data for `asset`; nothing unless its tag, without leading "v"s, is exactly
// `expected_version` and it lists the asset with a download address. Data nested too deeply
// or with an overlong tag is refused (see release_data.h).
std::optional<ReleaseInfo> parse_release(std::string_view json, std::string_view expected_version,
                                         std::string_view asset);

// Asks the endpoint for the latest release and reads it for this build's ASSET_NAME. Release
// data beyond MAX_RELEASE_DATA is not read on; a set stop flag gives the request up.
std::optional<ReleaseInfo> fetch_release(const std::string& expected_version,
                                         const Endpoint& endpoint, const StopFlag& stop);

}  // namespace hostlark
