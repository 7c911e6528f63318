#include "platform/arguments.h"

// windows.h comes first: shellapi.h builds on it.
#include "platform/windows/win32.h"

#include <shellapi.h>

namespace hostlark::platform {

std::vector<std::string> program_arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        // Only when the system cannot allocate the list: the runtime's ANSI copy is all there is.
        for (int i = 1; i < argc; ++i)
            arguments.emplace_back(argv[i]);
        return arguments;
    }
    for (int i = 1; i < count; ++i)
        arguments.push_back(windows::to_utf8(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

}  // namespace hostlark::platform
