/*
 * Builds the update's GET request and gathers a response body in memory under a byte limit.
 */
#include "update/https_client.h"

#include "update/size_limit.h"

namespace hostlark {

platform::HttpsRequest update_request(std::string url, std::string user_agent,
                                      std::chrono::seconds timeout,
                                      std::optional<std::filesystem::path> extra_ca_file,
                                      StopFlag stop) {
    // The fields are filled by position, so this order must follow the declaration of
    // HttpsRequest.
    return {std::move(url), std::move(user_agent),    timeout,
            MAX_REDIRECTS,  std::move(extra_ca_file), std::move(stop)};
}

platform::Result<std::string> https_get_text(const platform::HttpsRequest& request,
                                             std::uint64_t max_bytes) {
    std::string body;
    SizeLimit limit(max_bytes, "response");
    auto done =
        platform::https_request(request, [&](std::string_view piece) -> platform::Result<void> {
            // Counting comes before appending, so the piece that passes the limit is not stored.
            if (auto taken = limit.take(piece.size()); !taken) return taken;
            body.append(piece);
            return {};
        });
    // The part received so far is dropped on failure; a caller never gets a cut-off body.
    if (!done) return platform::fail(done.error());
    return body;
}

}  // namespace hostlark
