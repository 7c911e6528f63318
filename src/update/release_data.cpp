/*
 * Reads release JSON under limits on nesting and tag length. parse_release_data scans the depth
 * before it runs the parser, and release_version then takes the tag from the resulting object.
 * Input that does not fit gives an empty optional.
 */
#include "update/release_data.h"

#include "update/version_compare.h"

namespace hostlark {

bool json_depth_within(std::string_view json, int max_depth) {
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (char c : json) {
        if (in_string) {
            // An escaped quote does not end the string, so in "a\"[" the bracket is still text and
            // is not counted.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // With a max_depth of 2, "[[1]]" passes and "[[[" fails at its third bracket.
            if (++depth > max_depth) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

std::optional<nlohmann::json> parse_release_data(std::string_view text) {
    if (!json_depth_within(text, MAX_JSON_DEPTH)) return std::nullopt;
    // With exceptions turned off, malformed text yields a discarded value, which is not an object
    // and is refused below.
    auto release = nlohmann::json::parse(text, nullptr, false);
    if (!release.is_object()) return std::nullopt;
    return release;
}

std::optional<std::string> release_version(const nlohmann::json& release) {
    const auto tag = release.find("tag_name");
    if (tag == release.end() || !tag->is_string()) return std::nullopt;
    const auto& text = tag->get_ref<const std::string&>();
    // The length is measured with the leading "v"s still on.
    if (text.size() > MAX_TAG_LENGTH) return std::nullopt;
    return std::string(without_leading_v(text));
}

}  // namespace hostlark
