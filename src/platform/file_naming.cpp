/*
 * Builds temporary names and recognises them again from one shared prefix, so naming and clean-up
 * stay in step. Clean-up is best effort: errors end the scan or skip a file without a report.
 */
#include "platform/file_naming.h"

#include <algorithm>
#include <system_error>

namespace hostlark::platform {

namespace fs = std::filesystem;

fs::path temporary_prefix(const fs::path& target) {
    fs::path prefix = target;
    prefix += ".tmp-";
    return prefix;
}

fs::path temporary_name(const fs::path& target, std::string_view random) {
    fs::path name = temporary_prefix(target);
    name += random;
    return name;
}

void remove_temporaries_of(const fs::path& file) {
    fs::path dir = file.parent_path();
    // A bare file name has an empty parent path, which cannot be opened as a directory.
    if (dir.empty()) dir = ".";
    const fs::path::string_type prefix = temporary_prefix(file.filename()).native();
    // The range test comes before the narrowing cast: on Windows the wide character U+0141 would
    // otherwise shrink to 'A' and pass.
    auto letter_or_digit = [](auto c) {
        return c >= 0 && c < 128 &&
               TEMP_ALPHABET.find(static_cast<char>(c)) != std::string_view::npos;
    };
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path::string_type name = it->path().filename().native();
        if (name.size() != prefix.size() + TEMP_RANDOM_CHARS || !name.starts_with(prefix)) continue;
        if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                         letter_or_digit))
            continue;
        std::error_code ignored;
        if (it->symlink_status(ignored).type() != fs::file_type::regular) continue;
        fs::remove(it->path(), ignored);
    }
}

std::string size_text(std::uint64_t bytes) {
    constexpr std::uint64_t MIB = 1024 * 1024;
    // Zero is a multiple too, hence the first test: 0 gives "0 bytes", 2097152 gives "2 MiB".
    if (bytes >= MIB && bytes % MIB == 0) return std::to_string(bytes / MIB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace hostlark::platform
