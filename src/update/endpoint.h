#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace hostlark {

inline constexpr const char* GITHUB_API = "https://api.github.com";
inline constexpr const char* RELEASE_PATH = "/repos/quillfen/hostlark/releases/latest";

// Where the release information is asked for. A release build uses GitHub's API and the
// system's root certificates, nothing else; tests point it at a server of their own whose
// certificate an extra CA file vouches for.
struct Endpoint {
    std::string api_base = GITHUB_API;
    std::optional<std::filesystem::path> extra_ca_file;
};

inline std::string release_url(const Endpoint& endpoint) {
    return endpoint.api_base + RELEASE_PATH;
}

}  // namespace hostlark
