/*
 * Turns the endpoint's answer into the download address and checksum of one asset. fetch_release
 * gets the text, parse_release checks the version and finds the asset, and find_asset_checksum
 * searches the release notes line by line. Failures all end in an empty optional, so a caller
 * cannot tell a network error from an unexpected version. A missing checksum is not a failure: the
 * release is returned with that field empty.
 */
#include "update/release.h"

#include "update/asset.h"
#include "update/https_client.h"
#include "update/release_data.h"

namespace hostlark {

namespace {

constexpr std::size_t SHA256_HEX_LENGTH = 64;

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // The carriage return is trimmed only at the back, where notes with CRLF line ends leave it
    // after the split at '\n'.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The digest of a line as sha256sum writes it, or nothing for any other line.
std::optional<std::string> digest_of_line(std::string_view asset, std::string_view line) {
    line = trim_blanks(line);
    // A line of exactly 64 characters has no room for a name, so it is refused along with shorter
    // ones.
    if (line.size() <= SHA256_HEX_LENGTH) return std::nullopt;
    // The digest is returned in the letter case of the notes; both cases are accepted and neither
    // is converted.
    const std::string_view digest = line.substr(0, SHA256_HEX_LENGTH);
    for (char c : digest)
        if (!is_hex_digit(c)) return std::nullopt;
    std::string_view rest = line.substr(SHA256_HEX_LENGTH);
    // Text mode writes two spaces, binary mode a space and '*'; one space is a common hand-made
    // variant.
    for (std::string_view separator : {"  ", " *", " "}) {
        // The whole remainder must be separator plus name, so the order of the separators does not
        // matter. For "  a.zip" the single space leaves " a.zip", which does not match, and
        // "a.zip.sig" fails with all three.
        if (rest.starts_with(separator) && rest.substr(separator.size()) == asset)
            return std::string(digest);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> find_asset_checksum(std::string_view asset, std::string_view notes) {
    while (!notes.empty()) {
        const std::size_t end = notes.find('\n');
        const std::string_view line = notes.substr(0, end);
        // The last line may lack a newline. npos + 1 would wrap to 0 and remove nothing, and the
        // loop would not end, so the rest is dropped whole in that case.
        notes.remove_prefix(end == std::string_view::npos ? notes.size() : end + 1);
        if (auto digest = digest_of_line(asset, line)) return digest;
    }
    return std::nullopt;
}

std::optional<ReleaseInfo> parse_release(std::string_view json, std::string_view expected_version,
                                         std::string_view asset) {
    const auto parsed = parse_release_data(json);
    if (!parsed) return std::nullopt;
    const nlohmann::json& release = *parsed;
    // An absent or refused tag gives an empty optional, which is unequal to any version and so is
    // turned away here too.
    if (release_version(release) != expected_version) return std::nullopt;
    const auto assets = release.find("assets");
    if (assets == release.end() || !assets->is_array()) return std::nullopt;
    for (const auto& entry : *assets) {
        if (!entry.is_object()) continue;
        const auto name = entry.find("name");
        // The type is tested before get_ref, which throws when the value is not a string.
        if (name == entry.end() || !name->is_string() ||
            name->get_ref<const std::string&>() != asset)
            continue;
        const auto url = entry.find("browser_download_url");
        // The first entry of the right name decides: without a usable address the search ends,
        // even if another of that name follows.
        if (url == entry.end() || !url->is_string()) return std::nullopt;
        ReleaseInfo info{url->get<std::string>(), std::nullopt};
        if (const auto body = release.find("body"); body != release.end() && body->is_string())
            info.checksum = find_asset_checksum(asset, body->get_ref<const std::string&>());
        return info;
    }
    return std::nullopt;
}

std::optional<ReleaseInfo> fetch_release(const std::string& expected_version,
                                         const Endpoint& endpoint, const StopFlag& stop) {
    auto body =
        https_get_text(update_request(release_url(endpoint), UPDATE_USER_AGENT,
                                      std::chrono::seconds(15), endpoint.extra_ca_file, stop),
                       MAX_RELEASE_DATA);
    if (!body) return std::nullopt;
    return parse_release(*body, expected_version, ASSET_NAME);
}

}  // namespace hostlark
