/*
 * Holds the release checks to small releases built in a temporary directory. The notes tests write
 * files together with their digests, then pass notes and sums to check_notes, which compares both
 * with the files on disk. The archive tests build ZIP bytes from entries that can be wrong in one
 * chosen way, write them beside the files they should contain and run check_archive. A failing
 * case must also give the expected piece of error text, so that it cannot pass by failing for
 * another reason.
 */
#include "release_check/release_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sha256.h"
#include "support/test_support.h"
#include "support/zip_bytes.h"
#include "update/executable_bytes.h"

namespace hostlark::release {
namespace {

using testing::RawEntry;
using testing::TempDir;

// The digest comes out as 64 lower-case hex digits, the form parse_sums accepts.
std::string digest_of(const std::string& content) {
    auto sha = platform::Sha256::start();
    EXPECT_TRUE(sha && sha->add(content));
    return *sha->finish_hex();
}

// The two spaces and the closing line break are required: parse_sums refuses a line with one space
// or without its end.
std::string sum_line(const std::string& content, const std::string& name) {
    return digest_of(content) + "  " + name + "\n";
}

// The files of a release and their SHA256SUMS, as the release script writes them.
struct ReleaseFiles {
    TempDir dir;
    // One line for each file, in the order the constructor writes them: the Linux ZIP's line comes
    // first and the .deb's third. The tests below rely on both places.
    std::string sums;
    ReleaseFiles() {
        for (const auto& [name, content] :
             {std::pair<std::string, std::string>{"hostlark-linux-x86_64.zip", "linux zip"},
              {"hostlark-windows-x86_64.zip", "windows zip"},
              {"hostlark_1.2.3_amd64.deb", "deb"}}) {
            testing::write_file(dir / name, content);
            sums += sum_line(content, name);
        }
    }
};

TEST(ReleaseNotes, NotesThatBeginWithTheSumsPassForEveryFile) {
    ReleaseFiles files;
    // The text after the block names the Linux ZIP again. That must not matter, because the first
    // line naming it is still the one in the block.
    const std::string notes = files.sums +
                              "\n## Changes since v1.2.2\n\n- hostlark-linux-x86_64.zip "
                              "is smaller\n";
    auto report = check_notes(notes, files.sums, files.dir.path());
    ASSERT_TRUE(report) << report.error().text;
    // This has to stop the test on a wrong size, since the next check reads the third element.
    ASSERT_EQ(report->size(), 3u);
    EXPECT_TRUE(
        (*report)[2].ends_with("hostlark_1.2.3_amd64.deb: SHA256SUMS, notes and file agree"))
        << (*report)[2];
}

// Each layout breaks some reader: a signature or a sentence before the block hands a loose
// reader the wrong line, a changed file no longer matches, a list naming a signature first
// (its name begins with the asset's) fools the first-line reader even within the block.
TEST(ReleaseNotes, LayoutsThatMisleadAReaderFail) {
    ReleaseFiles files;
    // The signature is really on disk with a matching digest, so the case that lists it first
    // fails for the order of the lines and not for a missing or changed file.
    testing::write_file(files.dir / "hostlark-linux-x86_64.zip.sig", "signature");
    const std::string sig = sum_line("signature", "hostlark-linux-x86_64.zip.sig");
    // Everything after the first line break is kept, and the Linux ZIP's line is replaced by one
    // with the digest of "other". Notes and sums then agree with each other, and only the
    // comparison with the file, which holds "linux zip", can fail.
    const std::string stale_sums = sum_line("other", "hostlark-linux-x86_64.zip") +
                                   files.sums.substr(files.sums.find('\n') + 1);
    struct Case {
        const char* what;
        std::string notes;
        std::string sums;
        std::string expected_error;
    };
    const std::vector<Case> cases{
        {"signature before the block", sig + files.sums, files.sums, "do not begin with"},
        {"sentence before the block", "Get hostlark-linux-x86_64.zip below.\n" + files.sums,
         files.sums, "do not begin with"},
        {"signature first in the sums", sig + files.sums, sig + files.sums,
         "first line of the notes naming hostlark-linux-x86_64.zip"},
        {"a file changed after its digest was taken", stale_sums, stale_sums,
         "hostlark-linux-x86_64.zip has the digest"},
        {"a file the sums name is missing", files.sums + sum_line("x", "missing.zip"),
         files.sums + sum_line("x", "missing.zip"), "missing.zip"},
    };
    for (const auto& c : cases) {
        auto report = check_notes(c.notes, c.sums, files.dir.path());
        ASSERT_FALSE(report) << c.what;
        EXPECT_NE(report.error().text.find(c.expected_error), std::string::npos)
            << c.what << ": " << report.error().text;
    }
}

TEST(ReleaseNotes, SumsAreReadAsSha256sumWritesThem) {
    // No file is hashed here: 64 times the same hex digit is enough for the form of a line.
    const std::string digest(64, 'a');
    auto good = parse_sums(digest + "  a.zip\n" + std::string(64, '0') + "  b.deb\n");
    ASSERT_TRUE(good) << good.error().text;
    EXPECT_EQ(*good, (std::vector<SumLine>{{digest, "a.zip"}, {std::string(64, '0'), "b.deb"}}));

    // Each text departs from the accepted form in one respect, so a failure printed here points at
    // the rule that was lost.
    for (const std::string& bad : {
             std::string(),                                // no files
             digest + "  a.zip",                           // no line break at the end
             digest + " a.zip\n",                          // one space
             digest + " *a.zip\n",                         // binary mode
             std::string(64, 'A') + "  a.zip\n",           // upper case
             digest.substr(1) + "  a.zip\n",               // 63 digits
             digest + "  dir/a.zip\n",                     // a path
             digest + "  a.zip\r\n",                       // a CR
             digest + "  a.zip\n" + digest + "  a.zip\n",  // twice
         })
        EXPECT_FALSE(parse_sums(bad)) << bad;
}

// The high byte names the host system, 3 for Unix, and the low byte the ZIP version. The shift
// binds tighter than the bar, so the value is 768 + 30 = 798.
constexpr std::uint16_t UNIX_MADE_BY = 3 << 8 | 30;
// A Unix mode sits in the upper 16 bits: a regular file with permissions 755. The unsigned suffix
// is needed because the shifted value no longer fits a signed 32-bit integer.
constexpr std::uint32_t EXECUTABLE_ATTRIBUTES = 0100755u << 16;
constexpr std::uint32_t FILE_ATTRIBUTES = 0100644u << 16;

struct ArchiveCase {
    const char* what;
    std::vector<RawEntry> entries;
    std::string expected_error;  // empty: the archive passes
};

TEST(ReleaseArchive, OnlyAnArchivePackedFromTheFilesAsTheReleaseGivesThemPasses) {
    TempDir dir;
    // 62 is the ELF machine number of x86-64, which matches the elf-x86_64 kind passed to
    // check_archive below.
    const std::string program = testing::elf_program(62, "the program");
    const std::string readme = "# hostlark\n";
    testing::write_file(dir / "hostlark", program);
    testing::write_file(dir / "README.md", readme);
    const ExpectedEntry executable{"hostlark", dir / "hostlark"};
    const std::vector<ExpectedEntry> others{{"README.md", dir / "README.md"}};

    const RawEntry good_program{.name = "hostlark",
                                .content = program,
                                .made_by = UNIX_MADE_BY,
                                .external_attributes = EXECUTABLE_ATTRIBUTES};
    const RawEntry good_readme{.name = "README.md",
                               .content = readme,
                               .made_by = UNIX_MADE_BY,
                               .external_attributes = FILE_ATTRIBUTES};
    // The entry is taken by value, so each case changes its own copy and the good entries stay as
    // they are for the cases after it.
    auto with = [](RawEntry entry, auto change) {
        change(entry);
        return entry;
    };
    const std::vector<ArchiveCase> cases{
        {"as the release packs it", {good_program, good_readme}, ""},
        {"stored instead of deflated",
         {with(good_program, [](RawEntry& e) { e.method = testing::ZIP_STORED; }), good_readme},
         ""},
        {"streamed through a pipe",
         {with(good_program, [](RawEntry& e) { e.data_descriptor = true; }), good_readme},
         "data descriptor"},
        {"in another order", {good_readme, good_program}, "entry 1 is README.md"},
        {"without the README", {good_program}, "1 entries, expected 2"},
        {"the program not executable",
         {with(good_program, [](RawEntry& e) { e.external_attributes = FILE_ATTRIBUTES; }),
          good_readme},
         "not a Unix file"},
        {"packed on MS-DOS",
         {with(good_program, [](RawEntry& e) { e.made_by = 20; }), good_readme},
         "not a Unix file"},
        {"another program",
         {with(good_program, [&](RawEntry& e) { e.content = testing::elf_program(62, "old"); }),
          good_readme},
         "hostlark (own reader) differs"},
        {"a wrong CRC", {with(good_program, [](RawEntry& e) { e.crc32 = 1; }), good_readme}, "CRC"},
    };
    for (const auto& c : cases) {
        // The archive is written anew for each case while the two files it is compared with stay
        // the same.
        testing::write_file(dir / "release.zip", testing::zip_bytes(c.entries));
        auto checked = check_archive(dir / "release.zip", executable, others,
                                     *executable_kind_named("elf-x86_64"));
        if (c.expected_error.empty()) {
            // The message is evaluated only when the check fails, so error() is not called on a
            // result that holds a success.
            EXPECT_TRUE(checked) << c.what << ": " << checked.error().text;
        } else {
            ASSERT_FALSE(checked) << c.what;
            EXPECT_NE(checked.error().text.find(c.expected_error), std::string::npos)
                << c.what << ": " << checked.error().text;
        }
    }
}

// The packed program must be of the kind asked for, whatever its name: a Linux build in the
// Windows archive, or a file that is no program at all, fails though the archive is sound.
TEST(ReleaseArchive, TheProgramMustBeOfTheKindAskedFor) {
    TempDir dir;
    struct Case {
        const char* kind;
        std::string name;
        std::string program;
        bool passes;
    };
    const std::vector<Case> cases{
        {"pe-x86_64", "hostlark.exe", testing::pe_program(0x8664, "windows"), true},
        {"pe-x86_64", "hostlark.exe", testing::elf_program(62, "linux"), false},
        {"pe-x86_64", "hostlark.exe", testing::pe_program(0xAA64, "arm64"), false},
        {"elf-x86_64", "hostlark", testing::elf_program(183, "aarch64"), false},
        {"elf-x86_64", "hostlark", "#!/bin/sh\necho hostlark\n", false},
    };
    for (const auto& c : cases) {
        // The same bytes go to the disk and into the archive, so the comparison of contents agrees
        // and the kind alone decides the case. The empty list passed below means that no entry
        // besides the program is expected.
        testing::write_file(dir / c.name, c.program);
        testing::write_file(dir / "release.zip",
                            testing::zip_bytes({{.name = c.name,
                                                 .content = c.program,
                                                 .made_by = UNIX_MADE_BY,
                                                 .external_attributes = EXECUTABLE_ATTRIBUTES}}));
        auto checked = check_archive(dir / "release.zip", {c.name, dir / c.name}, {},
                                     *executable_kind_named(c.kind));
        EXPECT_EQ(checked.has_value(), c.passes)
            << c.kind << " " << c.name << ": " << (checked ? "" : checked.error().text);
    }
    // An unknown kind gives a null pointer, so the calls above may dereference the result only
    // because they use known names.
    EXPECT_EQ(executable_kind_named("elf-aarch64"), nullptr);
}

}  // namespace
}  // namespace hostlark::release
