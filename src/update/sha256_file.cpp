/*
 * Feeds a file block by block into one running digest and returns its hexadecimal form, or an
 * error.
 */
#include "update/sha256.h"

#include "platform/files.h"

namespace hostlark {

platform::Result<std::string> sha256_file_hex(const std::filesystem::path& path) {
    auto digest = Sha256::start();
    if (!digest) return platform::fail(digest.error());
    // The callback returns nothing, so a failed add is kept here and later blocks are skipped; a
    // read error is reported ahead of it.
    std::optional<platform::Error> failed;
    auto read = platform::read_file_pieces(
        path,
        [&](std::string_view block) {
            if (failed) return;
            if (auto added = digest->add(block); !added) failed = added.error();
        },
        SHA256_BLOCK_READ);
    if (!read) return platform::fail(read.error());
    if (failed) return platform::fail(*failed);
    return digest->finish_hex();
}

}  // namespace hostlark
