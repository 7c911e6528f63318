#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "update/executable_format.h"

// The first bytes of executables of each kind, enough for the format check, followed by a
// payload that tells the files apart.
namespace hostlark::testing {

inline void put_le(std::string& bytes, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        bytes.at(at + i) = static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline void put_be(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<char>((value >> (8 * (3 - i))) & 0xFF);
}

// A 64-bit little-endian ELF header of `type` (2: executable, 3: position-independent).
inline std::string elf_program(std::uint16_t machine, const std::string& payload,
                               std::uint16_t type = 3) {
    std::string bytes(64, '\0');
    bytes.replace(0, 4,
                  "\x7F"
                  "ELF");
    bytes[4] = 2;  // 64-bit
    bytes[5] = 1;  // little-endian
    bytes[6] = 1;  // version
    put_le(bytes, 16, type, 2);
    put_le(bytes, 18, machine, 2);
    put_le(bytes, 20, 1, 4);
    return bytes + payload;
}

inline std::string macho_program(std::uint32_t cpu_type, const std::string& payload,
                                 std::uint32_t file_type = 2) {
    std::string bytes(32, '\0');
    put_le(bytes, 0, 0xFEEDFACF, 4);
    put_le(bytes, 4, cpu_type, 4);
    put_le(bytes, 12, file_type, 4);
    return bytes + payload;
}

// A universal binary's header listing `cpu_types`.
inline std::string macho_fat_program(const std::vector<std::uint32_t>& cpu_types,
                                     const std::string& payload) {
    std::string bytes(8 + 20 * cpu_types.size(), '\0');
    put_be(bytes, 0, 0xCAFEBABE);
    put_be(bytes, 4, static_cast<std::uint32_t>(cpu_types.size()));
    for (std::size_t i = 0; i < cpu_types.size(); ++i)
        put_be(bytes, 8 + 20 * i, cpu_types[i]);
    return bytes + payload;
}

// An MS-DOS stub pointing at a PE file header at 0x80 with `characteristics`.
inline std::string pe_program(std::uint16_t machine, const std::string& payload,
                              std::uint16_t characteristics = 0x0022) {
    std::string bytes(0x80 + 24, '\0');
    bytes.replace(0, 2, "MZ");
    put_le(bytes, 0x3C, 0x80, 4);
    bytes.replace(0x80, 4, std::string("PE\0\0", 4));
    put_le(bytes, 0x84, machine, 2);
    put_le(bytes, 0x80 + 22, characteristics, 2);
    return bytes + payload;
}

// An executable this build would install.
inline std::string native_program(const std::string& payload) {
    const ExecutableKind& kind = native_executable_kind();
    switch (kind.format) {
        case ExecutableFormat::Elf:
            return elf_program(kind.elf_machine, payload);
        case ExecutableFormat::MachO:
            return macho_program(kind.macho_cpu_type, payload);
        case ExecutableFormat::Pe:
            return pe_program(kind.pe_machine, payload);
    }
    return payload;
}

}  // namespace hostlark::testing
