#pragma once

#include <filesystem>

#include "platform/result.h"

namespace hostlark::platform {

// The running executable as a link such as Linux's /proc/self/exe names it. Once the file has
// been removed or replaced by a rename (a second copy of the program updated it), the kernel
// appends " (deleted)" to the link's target; the next start runs the file by its name, so the
// name without that suffix is the executable. A target that exists as it reads is taken as it
// is, even one whose own name ends that way.
Result<std::filesystem::path> executable_from_link(const std::filesystem::path& link);

}  // namespace hostlark::platform
