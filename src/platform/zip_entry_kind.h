#pragma once

#include <cstdint>
#include <string_view>

namespace hostlark::platform {

// Whether an archive entry is a regular file, from what the central directory says of it: its
// name (a directory's ends with "/"), the system that made it (the high byte of "version made
// by") and its external attributes. Unix-like makers keep the file's mode in the attributes'
// high half, so a symbolic link, a device or a FIFO shows there; the MS-DOS attributes in the
// low byte mark a directory.
bool zip_entry_is_regular_file(std::string_view name, std::uint8_t made_by_system,
                               std::uint32_t external_attributes);

}  // namespace hostlark::platform
