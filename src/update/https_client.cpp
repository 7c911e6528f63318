#include "update/https_client.h"

#include "update/size_limit.h"

namespace hostlark {

platform::Result<std::string> https_get_text(const HttpsGet& request, std::uint64_t max_bytes) {
    std::string body;
    SizeLimit limit(max_bytes, "response");
    auto done = https_get(request, [&](std::string_view piece) -> platform::Result<void> {
        if (auto taken = limit.take(piece.size()); !taken) return taken;
        body.append(piece);
        return {};
    });
    if (!done) return platform::fail(done.error());
    return body;
}

}  // namespace hostlark
