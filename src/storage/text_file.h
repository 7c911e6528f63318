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

}  // namespace hostlark
