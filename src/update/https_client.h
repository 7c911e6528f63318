#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "model/ui_channel.h"
#include "platform/https.h"
#include "platform/result.h"

namespace hostlark {

inline constexpr int MAX_REDIRECTS = 5;

// The update's GET: up to MAX_REDIRECTS redirects in a row, verified https only, given up at
// once when `stop` is set.
platform::HttpsRequest update_request(std::string url, std::string user_agent,
                                      std::chrono::seconds timeout,
                                      std::optional<std::filesystem::path> extra_ca_file,
                                      StopFlag stop);

// The whole response body, which may be no longer than `max_bytes`: the transfer stops at the
// first piece past it, with "response is larger than ..." as the failure.
platform::Result<std::string> https_get_text(const platform::HttpsRequest& request,
                                             std::uint64_t max_bytes);

}  // namespace hostlark
