#include "platform/files.h"

#include "platform/file_naming.h"

// What the file functions of every system share, over the primitives each system provides.

namespace hostlark::platform {

void remove_stale_temporary_files(const std::filesystem::path& target) {
    remove_temporaries_of(target);
    if (auto real = link_target(target); real && *real != target) remove_temporaries_of(*real);
}

}  // namespace hostlark::platform
