#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace hostlark {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
// A stdio file closed on every exit path; a caller that must see close errors releases it.
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// The whole file as bytes; nothing when it cannot be opened or read to the end.
std::optional<std::string> read_text_file(const std::filesystem::path& path);

}  // namespace hostlark
