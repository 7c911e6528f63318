#include "update/https_client.h"

namespace hostlark {

Result<std::string> https_get_text(const HttpsGet& request) {
    std::string body;
    auto done = https_get(request, [&](std::string_view piece) {
        body.append(piece);
        return success();
    });
    if (!done) return done.error();
    return body;
}

}  // namespace hostlark
