// Prints where the program finds itself and whether it runs in portable mode, for the tests
// that copy it into folders of their making:
//   line 1: the executable's path
//   line 2: the portable folder, or "none"
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/paths.h"
#include "storage/data_paths.h"

int main() {
    ::_setmode(::_fileno(stdout), _O_BINARY);
    using hostlark::platform::path_to_utf8;
    auto exe = hostlark::platform::executable_path();
    auto portable = hostlark::portable_dir();
    std::printf("%s\n%s\n", exe ? path_to_utf8(*exe).c_str() : "none",
                portable ? path_to_utf8(*portable).c_str() : "none");
    return 0;
}
