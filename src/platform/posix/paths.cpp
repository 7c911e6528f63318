/*
 * Finds the program's own path from the system, and the settings, home and temporary folders from
 * environment variables. An empty variable counts as unset, as environment_variable reports both
 * alike. Without HOME, profile_dir falls back on the password database, while app_data_base gives
 * nothing.
 */
#include "platform/paths.h"

#include "platform/environment.h"
#include "platform/executable_link.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

namespace hostlark::platform {
namespace {

// The entry's strings live in `buffer`, so the folder is copied into a path before returning.
std::optional<std::filesystem::path> passwd_home() {
    long size_hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_hint > 0 ? static_cast<std::size_t>(size_hint) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    for (;;) {
        int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the buffer was too small: 4096 becomes 8192 and so on, until it has reached
        // 1 MiB.
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0')
            return std::nullopt;
        return std::filesystem::path(found->pw_dir);
    }
}

}  // namespace

Result<std::filesystem::path> executable_path() {
#ifdef __APPLE__
    // The first call fails on purpose and stores the needed size, terminator included.
    std::uint32_t size = 0;
    ::_NSGetExecutablePath(nullptr, &size);
    std::string buffer(size, '\0');
    if (::_NSGetExecutablePath(buffer.data(), &size) != 0)
        return fail("the executable's path does not fit its buffer");
    // Drops the terminator and anything after it, which would otherwise become part of the path.
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    std::error_code ec;
    auto resolved = std::filesystem::weakly_canonical(buffer, ec);
    if (ec) return std::filesystem::path(buffer);
    return resolved;
#else
    return executable_from_link("/proc/self/exe");
#endif
}

// An absolute XDG_CONFIG_HOME wins; otherwise /home/u as HOME gives /home/u/.config.
std::optional<std::filesystem::path> app_data_base() {
    // A relative XDG_CONFIG_HOME is invalid by the XDG rules and must be ignored.
    if (auto xdg = environment_variable("XDG_CONFIG_HOME")) {
        std::filesystem::path base(*xdg);
        if (base.is_absolute()) return base;
    }
    if (auto home = environment_variable("HOME")) return std::filesystem::path(*home) / ".config";
    return std::nullopt;
}

std::optional<std::filesystem::path> profile_dir() {
    if (auto home = environment_variable("HOME")) return std::filesystem::path(*home);
    return passwd_home();
}

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::string(text));
}

// Paths are plain bytes here, so they pass through unchanged and unchecked.
std::string path_to_utf8(const std::filesystem::path& path) {
    return path.native();
}

std::filesystem::path temp_directory() {
    // A relative TMPDIR would move with the working directory; it is not trusted.
    if (auto tmpdir = environment_variable("TMPDIR")) {
        std::filesystem::path dir(*tmpdir);
        if (dir.is_absolute()) return dir;
    }
    return "/tmp";
}

}  // namespace hostlark::platform
