#include "storage/text_file.h"

namespace hostlark {

std::optional<std::string> read_text_file(const std::filesystem::path& path) {
    UniqueFile file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    std::string text;
    char chunk[16384];
    for (;;) {
        std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
        text.append(chunk, n);
        if (n < sizeof chunk) break;
    }
    // fopen succeeds on a directory; the read is what fails.
    if (std::ferror(file.get())) return std::nullopt;
    return text;
}

}  // namespace hostlark
