#include "update/download.h"

#include "platform/files.h"
#include "update/https_client.h"
#include "update/release.h"

namespace hostlark {

Result<void> download_file(const std::string& url, const std::filesystem::path& destination,
                           const std::optional<std::filesystem::path>& extra_ca_file) {
    auto file = OutputFile::create(destination);
    if (!file) return file.error();
    auto fetched = https_get(
        HttpsGet{url, UPDATE_USER_AGENT, std::chrono::seconds(120), extra_ca_file, nullptr},
        [&](std::string_view piece) { return file->write(piece); });
    auto closed = file->close();
    if (!fetched) return fetched.error();
    return closed;
}

}  // namespace hostlark
