#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

// Whether a file is a program this system can start. The update checks the file it extracted
// before it replaces the running executable, so that a release packed wrongly (a link, an
// empty file, a script, a build for another system) fails instead of leaving a program that
// no longer starts.
namespace hostlark {

enum class ExecutableFormat { Elf, MachO, Pe };

// A kind of executable: its container format and the machine it is built for. A machine of
// 0 is not checked.
struct ExecutableKind {
    ExecutableFormat format;
    const char* description;           // "an ELF executable for x86-64"
    std::uint16_t elf_machine = 0;     // e_machine
    std::uint32_t macho_cpu_type = 0;  // cputype
    std::uint16_t pe_machine = 0;      // IMAGE_FILE_HEADER.Machine
};

// The kind this build runs as.
const ExecutableKind& native_executable_kind();

// How many bytes of a file's start executable_problem() needs at most.
inline constexpr std::size_t EXECUTABLE_HEAD_SIZE = 4096;

// Why `head`, the start of a file `size` bytes long, is not an executable of `kind`; empty
// when it is one.
std::string executable_problem(std::string_view head, std::uint64_t size,
                               const ExecutableKind& kind);

// Fails with "<name> is empty" or "<name> is not <the native kind's description>" unless
// `file` is an executable of the native kind; `name` is how the failure names the file.
platform::Result<void> check_native_executable(const std::filesystem::path& file,
                                               std::string_view name);

}  // namespace hostlark
