#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/result.h"

// Windows only (WinHTTP): on POSIX the update module speaks HTTPS through libcurl itself.

namespace hostlark::platform {

struct HttpsRequest {
    std::string url;  // https only, on redirects too
    std::string user_agent;
    std::chrono::milliseconds timeout;  // for the whole exchange, redirects included
    int max_redirects = 0;              // in a row; one more is a failure
    std::function<bool()> stopped;      // asked between steps and while waiting; may be empty
};

// Sends a GET and hands the final response's body to `sink` piece by piece. The server's
// certificate is always verified against the system's root certificates. A final status of
// 400 or more, a redirect past the limit or to anything but https, the time-out and a stop
// are failures with a text of their own; the sink's error is returned as it is.
Result<void> https_request(const HttpsRequest& request,
                           const std::function<Result<void>(std::string_view)>& sink);

}  // namespace hostlark::platform
