#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/stop.h"

namespace hostlark::platform {

// One GET request. Only https is spoken, on redirects too; the server's certificate is always
// verified against the system's root certificates.
struct HttpsRequest {
    std::string url;
    std::string user_agent;
    std::chrono::milliseconds timeout{0};  // for the whole exchange, redirects included
    int max_redirects = 0;                 // in a row; one more is a failure
    // Trusted beside the system's roots (libcurl). The Windows client has only the system's
    // store, so a request that names one fails there rather than quietly ignoring it.
    std::optional<std::filesystem::path> extra_ca_file;
    // Once given, the request ends at once with a failure of its own; may be empty.
    StopFlag stop;
};

using HttpsSink = std::function<Result<void>(std::string_view)>;

// Sends a GET and hands the final response's body to `sink` piece by piece: libcurl on POSIX,
// WinHTTP on Windows. A final status of 400 or more, a redirect past the limit or to anything
// but https, the time-out and a stop are failures with the client's description; the sink's
// error is returned as it is.
Result<void> https_request(const HttpsRequest& request, const HttpsSink& sink);

}  // namespace hostlark::platform
