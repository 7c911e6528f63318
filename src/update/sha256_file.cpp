#include "update/sha256.h"

#include "platform/files.h"

namespace hostlark {

Result<std::string> sha256_file_hex(const std::filesystem::path& path) {
    auto digest = Sha256::start();
    if (!digest) return digest.error();
    std::optional<Error> failed;
    auto read = read_file_pieces(
        path,
        [&](std::string_view block) {
            if (failed) return;
            if (auto added = digest->add(block); !added) failed = added.error();
        },
        SHA256_BLOCK_READ);
    if (!read) return read.error();
    if (failed) return *failed;
    return digest->finish_hex();
}

}  // namespace hostlark
