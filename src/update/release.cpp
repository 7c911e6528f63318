#include "update/release.h"

#include <nlohmann/json.hpp>

#include "text/utf8.h"
#include "update/asset.h"
#include "update/https_client.h"
#include "update/version_compare.h"

namespace hostlark {

std::optional<std::string> find_asset_checksum(std::string_view asset, std::string_view notes) {
    while (!notes.empty()) {
        const std::size_t end = notes.find('\n');
        std::string_view line = notes.substr(0, end);
        notes.remove_prefix(end == std::string_view::npos ? notes.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find(asset) == std::string_view::npos) continue;
        const auto words = split_white_space(line);
        if (words.size() >= 2) return std::string(words.front());
    }
    return std::nullopt;
}

std::optional<ReleaseInfo> parse_release(std::string_view json, std::string_view expected_version,
                                         std::string_view asset) {
    const auto release = nlohmann::json::parse(json, nullptr, false);
    if (!release.is_object()) return std::nullopt;
    const auto tag = release.find("tag_name");
    if (tag == release.end() || !tag->is_string() ||
        without_leading_v(tag->get_ref<const std::string&>()) != expected_version)
        return std::nullopt;
    const auto assets = release.find("assets");
    if (assets == release.end() || !assets->is_array()) return std::nullopt;
    for (const auto& entry : *assets) {
        if (!entry.is_object()) continue;
        const auto name = entry.find("name");
        if (name == entry.end() || !name->is_string() ||
            name->get_ref<const std::string&>() != asset)
            continue;
        const auto url = entry.find("browser_download_url");
        if (url == entry.end() || !url->is_string()) return std::nullopt;
        ReleaseInfo info{url->get<std::string>(), std::nullopt};
        if (const auto body = release.find("body"); body != release.end() && body->is_string())
            info.checksum = find_asset_checksum(asset, body->get_ref<const std::string&>());
        return info;
    }
    return std::nullopt;
}

std::optional<ReleaseInfo> fetch_release(const std::string& expected_version,
                                         const Endpoint& endpoint) {
    auto body = https_get_text(HttpsGet{release_url(endpoint), UPDATE_USER_AGENT,
                                        std::chrono::seconds(15), endpoint.extra_ca_file, nullptr});
    if (!body) return std::nullopt;
    return parse_release(*body, expected_version, ASSET_NAME);
}

}  // namespace hostlark
