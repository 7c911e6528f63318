/*
 * Checks how bytes are judged to be, or not to be, an executable of a given kind. The first test
 * hands byte strings built in memory to executable_problem, which answers with an empty string
 * when they fit and with a phrase such as "is empty" when they don't. The second goes through
 * files on disk with check_native_executable, whose error puts the caller's name for the file in
 * front of such a phrase.
 */
#include "update/executable_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "support/test_support.h"
#include "update/executable_bytes.h"

namespace hostlark {
namespace {

using testing::elf_program;
using testing::macho_fat_program;
using testing::macho_program;
using testing::pe_program;

// The kinds are spelled out here instead of taken from native_executable_kind(), so the first test
// expects the same answers whichever platform it is built for.
const ExecutableKind LINUX_X64{ExecutableFormat::Elf, "an ELF executable for x86-64", 62};
// The machine numbers are positional: the 0 fills the ELF slot so that 0x0100000C lands in the
// Mach-O one. The PE kind below needs two zeros for the same reason.
const ExecutableKind MAC_ARM{ExecutableFormat::MachO, "a Mach-O executable for arm64", 0,
                             0x0100000C};
const ExecutableKind WINDOWS_X64{ExecutableFormat::Pe, "a Windows executable for x86-64", 0, 0,
                                 0x8664};

TEST(ExecutableProblem, OnlyAnExecutableOfTheKindPasses) {
    const std::string code = "\x90\x90\xC3";
    std::string pe_outside = pe_program(0x8664, code);
    // Replaces the PE header's offset, 0x80 until now, with one near 2 GiB, while the string holds
    // just 155 bytes (0x80 + 24 + 3 of code).
    testing::put_le(pe_outside, 0x3C, 0x7FFFFFF0, 4);
    struct Case {
        const char* name;
        const ExecutableKind& kind;
        std::string bytes;
        std::string problem;
    };
    // Several failing cases differ from a passing one in a single field: file type 6 instead of 2
    // for the Mach-O library, 0x2022 instead of 0x0022 for the PE one. A Java class file starts
    // with the same 0xCAFEBABE as a universal binary, and its next four bytes would read as a
    // count of 52 architectures, so the magic number alone can't decide.
    for (const auto& c : std::vector<Case>{
             {"ELF, position-independent", LINUX_X64, elf_program(62, code), ""},
             {"ELF, fixed address", LINUX_X64, elf_program(62, code, 2), ""},
             {"ELF for aarch64", LINUX_X64, elf_program(183, code),
              "is not an ELF executable for x86-64"},
             {"ELF object file", LINUX_X64, elf_program(62, code, 1),
              "is not an ELF executable for x86-64"},
             {"ELF header cut short", LINUX_X64, elf_program(62, "").substr(0, 40),
              "is not an ELF executable for x86-64"},
             {"shell script", LINUX_X64, "#!/bin/sh\necho hi\n",
              "is not an ELF executable for x86-64"},
             {"symbolic link's text", LINUX_X64, "../bin/hostlark",
              "is not an ELF executable for x86-64"},
             {"Windows program", LINUX_X64, pe_program(0x8664, code),
              "is not an ELF executable for x86-64"},
             {"empty", LINUX_X64, "", "is empty"},
             {"Mach-O", MAC_ARM, macho_program(0x0100000C, code), ""},
             {"Mach-O universal", MAC_ARM, macho_fat_program({0x01000007, 0x0100000C}, code), ""},
             {"Mach-O for x86-64", MAC_ARM, macho_program(0x01000007, code),
              "is not a Mach-O executable for arm64"},
             {"Mach-O universal without arm64", MAC_ARM, macho_fat_program({0x01000007}, code),
              "is not a Mach-O executable for arm64"},
             {"Mach-O library", MAC_ARM, macho_program(0x0100000C, code, 6),
              "is not a Mach-O executable for arm64"},
             {"Java class file", MAC_ARM, "\xCA\xFE\xBA\xBE" + std::string("\0\0\0\x34", 4) + code,
              "is not a Mach-O executable for arm64"},
             {"PE", WINDOWS_X64, pe_program(0x8664, code), ""},
             {"PE for ARM64", WINDOWS_X64, pe_program(0xAA64, code),
              "is not a Windows executable for x86-64"},
             {"PE library", WINDOWS_X64, pe_program(0x8664, code, 0x2022),
              "is not a Windows executable for x86-64"},
             {"MS-DOS stub alone", WINDOWS_X64, "MZ" + std::string(100, '\0'),
              "is not a Windows executable for x86-64"},
             {"PE header past the end", WINDOWS_X64, pe_outside,
              "is not a Windows executable for x86-64"},
             {"ELF on Windows", WINDOWS_X64, elf_program(62, code),
              "is not a Windows executable for x86-64"},
         }) {
        EXPECT_EQ(executable_problem(c.bytes, c.bytes.size(), c.kind), c.problem) << c.name;
    }
}

TEST(CheckNativeExecutable, ThisTestProgramPassesAndOtherFilesFailByName) {
    auto self = platform::executable_path();
    ASSERT_TRUE(self.has_value()) << self.error().text;
    auto passed = check_native_executable(*self, "test");
    // The streamed message is evaluated only when the expectation fails, so error() is not called
    // on a successful result.
    EXPECT_TRUE(passed.has_value()) << passed.error().text;

    testing::TempDir dir;
    // Taken from the build's own kind, so the expected text below fits each platform.
    const std::string kind = native_executable_kind().description;
    struct Case {
        const char* name;
        std::string content;
        std::string error;
    };
    for (const auto& c : std::vector<Case>{
             {"empty", "", "hostlark is empty"},
             {"text", "hello\n", "hostlark is not " + kind},
             {"native header", testing::native_program("x"), ""},
         }) {
        ASSERT_TRUE(platform::write_whole_file(dir / "file", c.content).has_value());
        // The file is called "file" on disk, yet the errors start with "hostlark": the name comes
        // from the second argument, not from the path.
        auto checked = check_native_executable(dir / "file", "hostlark");
        if (c.error.empty()) {
            EXPECT_TRUE(checked.has_value()) << c.name << ": " << checked.error().text;
        } else {
            ASSERT_FALSE(checked.has_value()) << c.name;
            EXPECT_EQ(checked.error().text, c.error) << c.name;
        }
    }
    // Just the failure is asserted here; the wording for an unreadable path is left open.
    auto missing = check_native_executable(dir / "missing", "hostlark");
    EXPECT_FALSE(missing.has_value());
}

}  // namespace
}  // namespace hostlark
