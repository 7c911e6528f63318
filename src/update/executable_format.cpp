/*
 * Decides from a file's first bytes whether it is a program of the kind this build runs as.
 * check_native_executable reads the size and up to EXECUTABLE_HEAD_SIZE bytes, and
 * executable_problem hands that head to the check for kind.format. The checks read header fields
 * at fixed offsets through le16, le32 and be32, which do not test bounds themselves, so the head's
 * length has to be compared before a field is read. Code and data behind the headers are not
 * examined.
 */
#include "update/executable_format.h"

#include <fstream>
#include <system_error>

namespace hostlark {
namespace {

// The casts to unsigned char keep a byte of 0x80 or more from being sign-extended where char is
// signed. The bytes 3E 00 give 0x003E, which is 62. The caller must make sure that `at` + 1 lies
// within `b`.
std::uint16_t le16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

// The upper half is widened to 32 unsigned bits before the shift, so a half of 0x8000 or more does
// not run into an int's sign bit. The bytes CF FA ED FE give the halves 0xFACF and 0xFEED,
// together 0xFEEDFACF.
std::uint32_t le32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(le16(b, at)) | static_cast<std::uint32_t>(le16(b, at + 2))
                                                         << 16;
}

std::uint32_t be32(std::string_view b, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(b[at + i]);
    return value;
}

constexpr std::uint16_t ELF_EXECUTABLE = 2;
constexpr std::uint16_t ELF_SHARED = 3;  // what a position-independent executable is
constexpr std::size_t ELF_HEADER_SIZE = 64;

bool is_elf(std::string_view head, const ExecutableKind& kind) {
    if (head.size() < ELF_HEADER_SIZE || !head.starts_with("\x7F"
                                                           "ELF"))
        return false;
    // 64-bit, little-endian: the only builds there are.
    if (head[4] != 2 || head[5] != 1) return false;
    // Offset 16 holds the file type and 18 the machine. Object files (type 1) and core dumps (type
    // 4) are turned away here.
    const std::uint16_t type = le16(head, 16);
    if (type != ELF_EXECUTABLE && type != ELF_SHARED) return false;
    return kind.elf_machine == 0 || le16(head, 18) == kind.elf_machine;
}

constexpr std::uint32_t MACHO_MAGIC_64 = 0xFEEDFACF;   // read little-endian
constexpr std::uint32_t MACHO_FAT_MAGIC = 0xCAFEBABE;  // read big-endian
constexpr std::uint32_t MACHO_EXECUTE = 2;
constexpr std::size_t MACHO_FAT_ARCH_SIZE = 20;
// Java class files share the universal binary's magic; their version stands where the
// architecture count does and is far above any real count.
constexpr std::uint32_t MACHO_MAX_FAT_ARCHS = 16;

bool is_macho(std::string_view head, const ExecutableKind& kind) {
    // The 64-bit header is 32 bytes long, so the length test covers the reads at 4 and 12. Once
    // this magic matches, the answer is settled here and the universal form is not tried.
    if (head.size() >= 32 && le32(head, 0) == MACHO_MAGIC_64) {
        if (le32(head, 12) != MACHO_EXECUTE) return false;
        return kind.macho_cpu_type == 0 || le32(head, 4) == kind.macho_cpu_type;
    }
    if (head.size() < 8 || be32(head, 0) != MACHO_FAT_MAGIC) return false;
    const std::uint32_t archs = be32(head, 4);
    // The count is capped before the head's length is compared, so the table needs at most 8 + 16
    // * 20 = 328 bytes, well inside EXECUTABLE_HEAD_SIZE. Two architectures need 48 bytes.
    if (archs == 0 || archs > MACHO_MAX_FAT_ARCHS || head.size() < 8 + archs * MACHO_FAT_ARCH_SIZE)
        return false;
    if (kind.macho_cpu_type == 0) return true;
    // One matching architecture is enough. The CPU type is the first field of each table entry, so
    // the second entry's is read at 8 + 20 = 28.
    for (std::uint32_t i = 0; i < archs; ++i)
        if (be32(head, 8 + i * MACHO_FAT_ARCH_SIZE) == kind.macho_cpu_type) return true;
    return false;
}

constexpr std::size_t PE_OFFSET_AT = 0x3C;
constexpr std::uint16_t PE_EXECUTABLE_IMAGE = 0x0002;
constexpr std::uint16_t PE_DLL = 0x2000;

bool is_pe(std::string_view head, const ExecutableKind& kind) {
    if (head.size() < PE_OFFSET_AT + 4 || !head.starts_with("MZ")) return false;
    // This offset comes from the file and can be any 32-bit value. Comparing it with the head's
    // size first keeps the unsigned subtraction below from wrapping; the 24 bytes are the 4-byte
    // signature and the 20-byte file header.
    const std::uint32_t pe = le32(head, PE_OFFSET_AT);
    // The signature and the file header (machine to characteristics) must be within the head.
    if (pe > head.size() || head.size() - pe < 24) return false;
    // The explicit length of 4 matters: built from the bare literal, the view would end at the
    // first zero byte and hold only "PE", which never equals a four-byte piece.
    if (head.substr(pe, 4) != std::string_view("PE\0\0", 4)) return false;
    const std::uint16_t characteristics = le16(head, pe + 22);
    // A DLL carries the executable-image bit as well, so its own bit has to be tested separately.
    if (!(characteristics & PE_EXECUTABLE_IMAGE) || (characteristics & PE_DLL)) return false;
    return kind.pe_machine == 0 || le16(head, pe + 4) == kind.pe_machine;
}

}  // namespace

const ExecutableKind& native_executable_kind() {
#if defined(_WIN32) && (defined(__x86_64__) || defined(_M_X64))
    // The values after the description fill elf_machine, macho_cpu_type and pe_machine in the
    // order they are declared, hence the zeros before a later one. Branches that give no machine
    // leave it 0, and then only the format is compared.
    static const ExecutableKind kind{ExecutableFormat::Pe, "a Windows executable for x86-64", 0, 0,
                                     0x8664};
#elif defined(_WIN32)
    static const ExecutableKind kind{ExecutableFormat::Pe, "a Windows executable"};
#elif defined(__APPLE__) && defined(__aarch64__)
    static const ExecutableKind kind{ExecutableFormat::MachO, "a Mach-O executable for arm64", 0,
                                     0x0100000C};
#elif defined(__APPLE__) && defined(__x86_64__)
    static const ExecutableKind kind{ExecutableFormat::MachO, "a Mach-O executable for x86-64", 0,
                                     0x01000007};
#elif defined(__APPLE__)
    static const ExecutableKind kind{ExecutableFormat::MachO, "a Mach-O executable"};
#elif defined(__x86_64__)
    static const ExecutableKind kind{ExecutableFormat::Elf, "an ELF executable for x86-64", 62};
#elif defined(__aarch64__)
    static const ExecutableKind kind{ExecutableFormat::Elf, "an ELF executable for aarch64", 183};
#else
    static const ExecutableKind kind{ExecutableFormat::Elf, "an ELF executable"};
#endif
    return kind;
}

std::string executable_problem(std::string_view head, std::uint64_t size,
                               const ExecutableKind& kind) {
    // The text is a predicate without a subject; check_native_executable puts the file's name in
    // front of it.
    if (size == 0) return "is empty";
    bool fits = false;
    switch (kind.format) {
        case ExecutableFormat::Elf:
            fits = is_elf(head, kind);
            break;
        case ExecutableFormat::MachO:
            fits = is_macho(head, kind);
            break;
        case ExecutableFormat::Pe:
            fits = is_pe(head, kind);
            break;
    }
    return fits ? std::string() : std::string("is not ") + kind.description;
}

platform::Result<void> check_native_executable(const std::filesystem::path& file,
                                               std::string_view name) {
    std::error_code error;
    const std::uint64_t size = std::filesystem::file_size(file, error);
    if (error) return platform::fail(error.message());
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) return platform::fail(std::string(name) + " could not be read");
    std::string head(EXECUTABLE_HEAD_SIZE, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than the buffer sets the end and fail flags, which is no error here, so only
    // bad() counts.
    if (in.bad()) return platform::fail(std::string(name) + " could not be read");
    // Cuts the head to what was really read. Otherwise a 10-byte file would look 4096 bytes long,
    // and the length tests would accept its zero padding as header fields.
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (auto problem = executable_problem(head, size, native_executable_kind()); !problem.empty())
        return platform::fail(std::string(name) + " " + problem);
    return {};
}

}  // namespace hostlark
