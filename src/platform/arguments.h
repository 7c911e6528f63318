#pragma once

#include <string>
#include <vector>

namespace hostlark::platform {

// The program's arguments after its own name, as UTF-8 text. POSIX: argv's bytes unchanged.
// Windows: argv is ignored; the wide command line is split as the C runtime splits it
// (CommandLineToArgvW) and converted, so that a path outside the ANSI code page arrives whole.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace hostlark::platform
