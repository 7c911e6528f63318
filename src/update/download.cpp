/*
 * Streams a download into a newly created file piece by piece, counting the bytes against a limit
 * as they arrive, and reports the first failure of creating, fetching or closing.
 */
#include "update/download.h"

#include "platform/files.h"
#include "update/https_client.h"
#include "update/release.h"
#include "update/size_limit.h"

namespace hostlark {

platform::Result<void> download_file(const std::string& url,
                                     const std::filesystem::path& destination,
                                     const std::optional<std::filesystem::path>& extra_ca_file,
                                     std::uint64_t max_bytes, const StopFlag& stop) {
    auto file = platform::OutputFile::create(destination);
    if (!file) return platform::fail(file.error());
    SizeLimit limit(max_bytes, "archive");
    auto fetched = platform::https_request(
        update_request(url, UPDATE_USER_AGENT, std::chrono::seconds(120), extra_ca_file, stop),
        [&](std::string_view piece) -> platform::Result<void> {
            // Counted before it is written, so a piece the limit refuses never reaches the file.
            if (auto taken = limit.take(piece.size()); !taken) return taken;
            return file->write(piece);
        });
    // Closed whether or not the fetch succeeded; the fetch's error takes precedence over one from
    // closing.
    auto closed = file->close();
    if (!fetched) return platform::fail(fetched.error());
    return closed;
}

}  // namespace hostlark
