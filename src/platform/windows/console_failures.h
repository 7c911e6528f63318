#pragma once

#include "platform/result.h"
#include "platform/windows/win32.h"

namespace hostlark::platform::windows {

// What is wrong and what to do, for the consoles that cannot run the program; the system's
// own texts ("The handle is invalid", "The parameter is incorrect") tell neither.

// Standard input is no console; `file_type` is what GetFileType says it is instead (mintty
// and Git Bash give a pipe).
Error no_console_input(DWORD file_type);

// The console refused the escape sequences mode with `error`: the legacy console ("Use legacy
// console") and Windows before 10 version 1511 call it an invalid parameter.
Error no_escape_sequences(DWORD error);

}  // namespace hostlark::platform::windows
