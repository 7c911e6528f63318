/*
 * Copies the arguments after argv[0] into owned strings; an argc of 0 or 1 gives none.
 */
#include "platform/arguments.h"

namespace hostlark::platform {

std::vector<std::string> program_arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

}  // namespace hostlark::platform
