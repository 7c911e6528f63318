#include "update/install.h"

#include "platform/files.h"

namespace hostlark {

platform::Result<void> install_executable(const std::filesystem::path& extracted,
                                          const std::filesystem::path& running, std::string_view) {
    if (auto replaced = platform::replace_with_executable_copy(extracted, running); !replaced)
        return platform::fail("install failed: " + replaced.error().text);
    return {};
}

// The running executable's place already holds a copy of its own.
bool install_needs_extracted_file() {
    return false;
}

}  // namespace hostlark
