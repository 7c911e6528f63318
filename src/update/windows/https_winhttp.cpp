#include "platform/https_request.h"
#include "update/https_client.h"

namespace hostlark {

platform::Result<void> https_get(const HttpsGet& request, const BodySink& sink) {
    // WinHTTP verifies against the system's certificate store only; trusting one more CA file
    // would mean importing it into a store or checking the chain by hand, for nothing the
    // program itself needs: only the test-endpoint build names such a file. So a request
    // that names one fails plainly instead of quietly ignoring it.
    if (request.extra_ca_file)
        return platform::fail("an extra CA file is not supported by the Windows HTTPS client");
    platform::HttpsRequest winhttp;
    winhttp.url = request.url;
    winhttp.user_agent = request.user_agent;
    winhttp.timeout = request.timeout;
    winhttp.max_redirects = static_cast<int>(MAX_REDIRECTS);
    if (request.stop) winhttp.stopped = [stop = request.stop] { return stop->load(); };
    return platform::https_request(winhttp, sink);
}

}  // namespace hostlark
