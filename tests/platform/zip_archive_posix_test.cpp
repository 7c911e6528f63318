/*
 * Holds ZipArchive, backed here by libzip, and the own ZipReader to the same archives. The shared
 * tables check archives with known results, and a second set, written by libzip, is read by both
 * and compared entry by entry. On that set the two may differ in the wording of an error, but not
 * in which archives they refuse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/zip_cases.h"
#include "support/zip_writer.h"

namespace hostlark::platform {
namespace {

using testing::Packing;
using testing::TempDir;
using testing::ZipContents;

// libzip behind ZipArchive, on the same table as the own reader.
TEST(ZipArchiveLibzip, ReadsOrRefusesEveryArchiveOfTheTable) {
    testing::check_zip_cases(testing::read_with_zip_archive, &testing::ZipCase::libzip_error);
}

TEST(ZipArchiveLibzip, TellsRegularFilesFromLinksAndDirectories) {
    testing::check_zip_kind_cases(testing::kinds_with_zip_archive);
}

// The own reader on what libzip writes: both readers give the same content.
TEST(ZipReader, ReadsWhatLibzipWrites) {
    const std::string big = testing::noise(200000);
    struct Case {
        const char* name;
        std::vector<testing::ZipItem> items;
        std::string error;  // the own reader's; libzip's is "No password provided"
    };
    for (const auto& c : std::vector<Case>{
             {"stored and deflated",
              {{"a", "hello", Packing::Stored}, {"b", big}, {"c", big, Packing::Stored}},
              ""},
             {"directories and empty files",
              {{"bin/", ""}, {"bin/hostlark", "x"}, {"bin/empty", "", Packing::Stored}},
              ""},
             {"empty archive", {}, ""},
             {"encrypted entry",
              {{"a", "plain"}, {"b", big, Packing::Encrypted}},
              "entry is encrypted"},
         }) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        testing::write_zip(dir / "a.zip", c.items);
        auto ours = testing::read_with_zip_reader(dir / "a.zip");
        auto theirs = testing::read_with_zip_archive(dir / "a.zip");
        // An empty error means that both readers must succeed; otherwise both must refuse, each in
        // its own words.
        if (!c.error.empty()) {
            // The encrypted archive also holds the plain entry "a", yet the read as a whole fails.
            ASSERT_FALSE(ours.has_value());
            EXPECT_EQ(ours.error().text, c.error);
            ASSERT_FALSE(theirs.has_value());
            EXPECT_EQ(theirs.error().text, "No password provided");
            continue;
        }
        ASSERT_TRUE(ours.has_value()) << ours.error().text;
        ASSERT_TRUE(theirs.has_value()) << theirs.error().text;
        ZipContents expected;
        // Names and contents are collected in the order written, so a reader that drops a
        // directory or an empty file fails the comparison.
        for (const auto& item : c.items)
            expected.emplace_back(item.name, item.content);
        EXPECT_EQ(*ours, expected);
        EXPECT_EQ(*theirs, expected);
    }
}

// Opening a directory has to fail in open itself, before an entry is asked for.
TEST(ZipReader, AMissingFileIsTheSystemsError) {
    TempDir dir;
    auto missing = ZipReader::open(dir / "missing.zip");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text, "No such file or directory");
    auto directory = ZipReader::open(dir.path());
    ASSERT_FALSE(directory.has_value());
    EXPECT_EQ(directory.error().text, "Is a directory");
}

}  // namespace
}  // namespace hostlark::platform
