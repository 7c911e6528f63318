#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// What the file functions of every system share: how temporary files are named and found
// again, and how a size limit is put into words.

namespace hostlark::platform {

// A temporary file beside `target` is named `target` + ".tmp-" + this many letters or digits.
inline constexpr std::size_t TEMP_RANDOM_CHARS = 6;

// The characters the random part is made of.
inline constexpr std::string_view TEMP_ALPHABET =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// `target` + ".tmp-", the part every temporary name of `target` starts with.
std::filesystem::path temporary_prefix(const std::filesystem::path& target);

// The one name every temporary file of `target` gets, whatever it is for: the prefix and
// `random`, TEMP_RANDOM_CHARS characters of TEMP_ALPHABET (on POSIX mkstemp's "XXXXXX", which
// it fills in). remove_temporaries_of finds exactly these names again.
std::filesystem::path temporary_name(const std::filesystem::path& target, std::string_view random);

// Removes the regular files beside `file` that are named as its temporaries; anything else
// of a like name (a folder, a link, other characters) stays.
void remove_temporaries_of(const std::filesystem::path& file);

// "N MiB" for whole mebibytes, else "N bytes".
std::string size_text(std::uint64_t bytes);

}  // namespace hostlark::platform
