/*
 * Caps file size for the whole process through the soft RLIMIT_FSIZE until destruction.
 */
#include "support/file_size_limit_posix.h"

#include <sys/resource.h>

namespace hostlark::testing {

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
    // By default SIGXFSZ kills the process; ignored, an oversized write fails with EFBIG.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    old_soft_ = limit.rlim_cur;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(old_soft_);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Goes last, since SIGXFSZ must stay ignored until the cap lifts.
    std::signal(SIGXFSZ, old_handler_);
}

}  // namespace hostlark::testing
