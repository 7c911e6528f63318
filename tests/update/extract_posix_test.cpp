/*
 * Runs extract_executable on real zip archives written to a temporary directory and checks both
 * its result and what it leaves on disk. The cases cover which entry is chosen, entries that are
 * no regular file, the size limit, an existing target, unreadable archives and a missing target
 * directory. On success the result is the path of the extracted file; on failure it is an error
 * whose exact text is compared.
 */
#include "update/extract.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/zip_writer.h"

namespace hostlark {
namespace {

using testing::Packing;
using testing::TempDir;
using testing::ZipItem;

// 5020 bytes, nearly all of them the same character, so deflating really shrinks the content and a
// stored and a deflated entry differ.
const std::string PROGRAM = "#!/bin/sh\necho new\n" + std::string(5000, '#') + "\n";
// The limit error expected below says "1 MiB", so that text has to change along with this value.
constexpr std::uint64_t LIMIT = 1024 * 1024;

TEST(ExtractExecutable, FindsTheExecutableByTheEndOfItsStoredName) {
    struct Case {
        const char* name;
        std::vector<ZipItem> items;
        // An empty string is different from nothing: it stands for an executable that is found and
        // has no content.
        std::optional<std::string> content;  // nothing: not found
    };
    // The name has to match a whole last path component: "bin/hostlark" is taken, while
    // "hostlark.txt", the folder "hostlark/" and "hostlark/README" are not. With two matches the
    // earlier entry wins, so "a/hostlark" supplies the content and "second" is never seen.
    for (const auto& c : std::vector<Case>{
             {"top level, deflated", {{"README", "hi"}, {"hostlark", PROGRAM}}, PROGRAM},
             {"top level, stored", {{"hostlark", PROGRAM, Packing::Stored}}, PROGRAM},
             {"in a sub-folder", {{"bin/", ""}, {"bin/hostlark", PROGRAM}}, PROGRAM},
             {"the first of two", {{"a/hostlark", PROGRAM}, {"b/hostlark", "second"}}, PROGRAM},
             {"an empty executable", {{"hostlark", "", Packing::Stored}}, ""},
             {"missing", {{"README", "hi"}, {"hostlark.txt", "no"}}, std::nullopt},
             {"only its folder", {{"hostlark/", ""}, {"hostlark/README", "x"}}, std::nullopt},
             {"empty archive", {}, std::nullopt},
             // Only a regular file is taken; a link's stored bytes are its target's name.
             {"a link before the file",
              {{"hostlark", "../../bin/sh", Packing::Stored, testing::MODE_LINK},
               {"bin/hostlark", PROGRAM, Packing::Deflated, testing::MODE_REGULAR}},
              PROGRAM},
             {"a regular file with its mode",
              {{"hostlark", PROGRAM, Packing::Deflated, testing::MODE_REGULAR}},
              PROGRAM},
         }) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so that a file extracted by an earlier one can't upset
        // the check that nothing was written.
        TempDir dir;
        testing::write_zip(dir / "a.zip", c.items);
        // Makes sure the archive was packed as the case asks; otherwise the stored and deflated
        // cases could silently test the same path.
        for (const auto& item : c.items)
            ASSERT_EQ(testing::packing_of(dir / "a.zip", item.name), item.packing) << item.name;
        auto extracted = extract_executable(dir / "a.zip", dir.path(), LIMIT);
        if (!c.content) {
            ASSERT_FALSE(extracted.has_value());
            EXPECT_EQ(extracted.error().text, "hostlark not found in archive");
            EXPECT_FALSE(std::filesystem::exists(dir / "hostlark"));
            continue;
        }
        ASSERT_TRUE(extracted.has_value()) << extracted.error().text;
        // The entry's folders are dropped: "bin/hostlark" ends up directly in the target
        // directory.
        EXPECT_EQ(*extracted, dir / "hostlark");
        EXPECT_EQ(testing::read_file(*extracted), *c.content);
    }
}

// With no regular file of the name to fall back on, the error says what was wrong with the entry
// instead of "not found". In the test above, a link followed by a regular file succeeds.
TEST(ExtractExecutable, AnEntryOfTheNameThatIsNoRegularFileFails) {
    for (const auto mode : {testing::MODE_LINK, testing::MODE_FIFO}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        testing::write_zip(
            dir / "a.zip",
            {{"README", "hi"}, {"hostlark", "/usr/bin/hostlark", Packing::Stored, mode}});
        auto extracted = extract_executable(dir / "a.zip", dir.path(), LIMIT);
        ASSERT_FALSE(extracted.has_value());
        EXPECT_EQ(extracted.error().text, "hostlark in the archive is not a regular file");
        EXPECT_FALSE(std::filesystem::exists(dir / "hostlark"));
    }
}

// A small archive may unpack to far more than it holds: the copy stops at the limit.
TEST(ExtractExecutable, ContentPastTheLimitFails) {
    struct Case {
        const char* name;
        std::string content;
        Packing packing;
        bool extracted;
    };
    // The limit is inclusive: 1048576 bytes pass and 1048577 fail. The 20 MiB of zeros deflate to
    // a small archive, so the archive's own size says nothing about what comes out.
    for (const auto& c : std::vector<Case>{
             {"stored, at the limit", std::string(LIMIT, 'a'), Packing::Stored, true},
             {"stored, one byte over", std::string(LIMIT + 1, 'a'), Packing::Stored, false},
             {"deflated, twenty times over", std::string(20 * LIMIT, '\0'), Packing::Deflated,
              false},
         }) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        testing::write_zip(dir / "a.zip", {{"hostlark", c.content, c.packing}});
        auto extracted = extract_executable(dir / "a.zip", dir.path(), LIMIT);
        if (c.extracted) {
            ASSERT_TRUE(extracted.has_value()) << extracted.error().text;
            EXPECT_EQ(std::filesystem::file_size(*extracted), c.content.size());
            continue;
        }
        ASSERT_FALSE(extracted.has_value());
        EXPECT_EQ(extracted.error().text, "hostlark in the archive is larger than 1 MiB");
        // Unlike the other failures, this one leaves the part copied so far behind. file_size
        // throws if the file is missing, so the test also relies on its being there.
        EXPECT_LE(std::filesystem::file_size(dir / "hostlark"), LIMIT);
    }
}

// The old file is longer than the new content on purpose: if it were overwritten without being
// cut, "short" would be followed by 19995 leftover bytes.
TEST(ExtractExecutable, ReplacesAnEarlierExtraction) {
    TempDir dir;
    testing::write_file(dir / "hostlark", std::string(20000, 'x'));
    testing::write_zip(dir / "a.zip", {{"hostlark", "short"}});
    auto extracted = extract_executable(dir / "a.zip", dir.path(), LIMIT);
    ASSERT_TRUE(extracted.has_value()) << extracted.error().text;
    EXPECT_EQ(testing::read_file(dir / "hostlark"), "short");
}

TEST(ExtractExecutable, ArchiveProblemsAreErrorsWithTheReadersWords) {
    struct Case {
        const char* name;
        // Prepares the case's directory before the extraction; the "no file" case leaves it empty.
        std::function<void(const TempDir&)> make;
        std::string error;
    };
    for (const auto& c : std::vector<Case>{
             {"encrypted executable",
              [](const TempDir& d) {
                  testing::write_zip(d / "a.zip", {{"hostlark", PROGRAM, Packing::Encrypted}});
              },
              "No password provided"},
             // Every entry up to the executable is opened, so an encrypted one fails it too.
             {"encrypted entry before it",
              [](const TempDir& d) {
                  testing::write_zip(d / "a.zip",
                                     {{"notes", "n", Packing::Encrypted}, {"hostlark", PROGRAM}});
              },
              "No password provided"},
             {"not an archive",
              [](const TempDir& d) { testing::write_file(d / "a.zip", "<html>"); },
              "Not a zip archive"},
             {"no file", [](const TempDir&) {}, "No such file"},
         }) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir);
        auto extracted = extract_executable(dir / "a.zip", dir.path(), LIMIT);
        ASSERT_FALSE(extracted.has_value());
        EXPECT_EQ(extracted.error().text, c.error);
        // Holds for the encrypted executable too: its entry is found, but no target file is left
        // behind.
        EXPECT_FALSE(std::filesystem::exists(dir / "hostlark"));
    }
}

TEST(ExtractExecutable, AnUnwritableTargetIsAnError) {
    TempDir dir;
    testing::write_zip(dir / "a.zip", {{"hostlark", PROGRAM}});
    // The archive is good, so the error can only come from the target: the directory is not
    // created on demand. The text is the system's own and differs from the "No such file" of a
    // missing archive.
    auto extracted = extract_executable(dir / "a.zip", dir / "missing-dir", LIMIT);
    ASSERT_FALSE(extracted.has_value());
    EXPECT_EQ(extracted.error().text, "No such file or directory");
}

}  // namespace
}  // namespace hostlark
