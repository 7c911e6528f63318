#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/ui_channel.h"
#include "platform/result.h"

namespace hostlark {

inline constexpr long MAX_REDIRECTS = 5;

// One GET request. Only https is spoken, on redirects too; the server's certificate is always
// verified, against the system's root certificates and, when given, the extra CA file.
struct HttpsGet {
    std::string url;
    std::string user_agent;
    std::chrono::seconds timeout;  // for the whole exchange
    std::optional<std::filesystem::path> extra_ca_file;
    StopFlag stop;  // when set, the request is given up at once; may be empty
};

using BodySink = std::function<platform::Result<void>(std::string_view)>;

// Sends the request and hands the response body to `sink` piece by piece. Up to
// MAX_REDIRECTS redirects in a row are followed; a final status of 400 or more is a failure.
// A failure carries the HTTP client's description of it, or the sink's own error.
platform::Result<void> https_get(const HttpsGet& request, const BodySink& sink);

// The whole response body, which may be no longer than `max_bytes`: the transfer stops at the
// first piece past it, with "response is larger than ..." as the failure.
platform::Result<std::string> https_get_text(const HttpsGet& request, std::uint64_t max_bytes);

}  // namespace hostlark
