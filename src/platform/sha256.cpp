/*
 * Turns digests into hexadecimal text and hashes whole files by passing each block read to one
 * running digest.
 */
#include "platform/sha256.h"

#include <optional>

#include "platform/files.h"

namespace hostlark::platform {

std::string sha256_hex(const Sha256::Digest& digest) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * digest.size());
    for (const unsigned char byte : digest) {
        // High half first: 0xA7 gives index 10, "a", then index 7, "7".
        text.push_back(HEX[byte >> 4]);
        text.push_back(HEX[byte & 0x0F]);
    }
    return text;
}

Result<std::string> Sha256::finish_hex() {
    auto digest = finish();
    if (!digest) return fail(digest.error());
    return sha256_hex(*digest);
}

Result<std::string> sha256_file_hex(const std::filesystem::path& path) {
    auto digest = Sha256::start();
    if (!digest) return fail(digest.error());
    std::optional<Error> failed;
    auto read = read_file_pieces(
        path,
        [&](std::string_view block) {
            // The callback returns nothing and so cannot end the read; after a failure the
            // remaining blocks are skipped and the first error is kept.
            if (failed) return;
            if (auto added = digest->add(block); !added) failed = added.error();
        },
        SHA256_BLOCK_READ);
    if (!read) return fail(read.error());
    if (failed) return fail(*failed);
    return digest->finish_hex();
}

}  // namespace hostlark::platform
