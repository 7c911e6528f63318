/*
 * Decides whether an archive entry is a regular file by testing its name first, then the Unix mode
 * if there is one, then the MS-DOS directory bit.
 */
#include "platform/zip_entry_kind.h"

namespace hostlark::platform {
namespace {

constexpr std::uint8_t SYSTEM_UNIX = 3;
constexpr std::uint8_t SYSTEM_DARWIN = 19;
constexpr std::uint32_t MODE_TYPE_MASK = 0170000;
constexpr std::uint32_t MODE_REGULAR = 0100000;
constexpr std::uint32_t DOS_DIRECTORY = 0x10;

}  // namespace

bool zip_entry_is_regular_file(std::string_view name, std::uint8_t made_by_system,
                               std::uint32_t external_attributes) {
    if (name.ends_with('/')) return false;
    if (made_by_system == SYSTEM_UNIX || made_by_system == SYSTEM_DARWIN) {
        // A symbolic link with mode 0120777 gives type 0120000, which is not 0100000, so it is
        // refused whatever the MS-DOS bits say.
        const std::uint32_t type = (external_attributes >> 16) & MODE_TYPE_MASK;
        // Some writers leave the mode out; the MS-DOS bits decide then.
        if (type != 0) return type == MODE_REGULAR;
    }
    return (external_attributes & DOS_DIRECTORY) == 0;
}

}  // namespace hostlark::platform
