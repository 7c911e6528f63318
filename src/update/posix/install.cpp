#include "update/install.h"

#include "platform/files.h"

namespace hostlark {

Result<void> install_executable(const std::filesystem::path& extracted,
                                const std::filesystem::path& running, std::string_view) {
    if (auto replaced = replace_with_executable_copy(extracted, running); !replaced)
        return Error{"install failed: " + replaced.error().text};
    return success();
}

}  // namespace hostlark
