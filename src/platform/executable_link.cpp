/*
 * Reads one link and strips the kernel's deletion mark from its target when nothing exists under
 * the full name.
 */
#include "platform/executable_link.h"

#include <cerrno>
#include <string_view>
#include <system_error>

namespace hostlark::platform {

Result<std::filesystem::path> executable_from_link(const std::filesystem::path& link) {
    std::error_code ec;
    auto target = std::filesystem::read_symlink(link, ec);
    if (ec) return fail(ec.message());
    if (target.empty()) return fail(std::generic_category().message(ENOENT));
    constexpr std::string_view DELETED = " (deleted)";
    const std::string text = target.string();
    // symlink_status does not follow links, so even a dangling link bearing the full name counts
    // as existing and keeps it.
    if (!text.ends_with(DELETED) ||
        std::filesystem::exists(std::filesystem::symlink_status(target)))
        return target;
    return std::filesystem::path(text.substr(0, text.size() - DELETED.size()));
}

}  // namespace hostlark::platform
