#include "platform/zip_archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "support/zip_cases.h"

namespace hostlark::platform {
namespace {

using testing::TempDir;

// On Windows ZipArchive is the own reader, so it answers the table in the own reader's words.
TEST(ZipArchiveWindows, ReadsOrRefusesEveryArchiveOfTheTable) {
    testing::check_zip_cases(testing::read_with_zip_archive, &testing::ZipCase::error);
}

TEST(ZipArchiveWindows, TellsRegularFilesFromLinksAndDirectories) {
    testing::check_zip_kind_cases(testing::kinds_with_zip_archive);
}

// The archive is opened by its UTF-16 name, as the temporary folder may hold any character.
TEST(ZipArchiveWindows, OpensAnArchiveWhoseNameIsNotAscii) {
    TempDir dir;
    const auto path = dir.path() / std::filesystem::path(u8"\u00e4rchiv-\u793a.zip");
    // Written through the platform layer, which names files in UTF-16 itself.
    ASSERT_TRUE(
        platform::write_whole_file(path, testing::zip_bytes({{"a", "content"}})).has_value());
    auto contents = testing::read_with_zip_archive(path);
    ASSERT_TRUE(contents.has_value()) << contents.error().text;
    EXPECT_EQ(*contents, (testing::ZipContents{{"a", "content"}}));
}

}  // namespace
}  // namespace hostlark::platform
