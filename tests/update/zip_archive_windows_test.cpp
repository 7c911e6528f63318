#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "update/extract.h"
#include "update/zip_cases.h"

namespace hostlark {
namespace {

using testing::TempDir;

// On Windows ZipArchive is the own reader, so it answers the table in the own reader's words.
TEST(ZipArchiveWindows, ReadsOrRefusesEveryArchiveOfTheTable) {
    testing::check_zip_cases(testing::read_with_zip_archive, &testing::ZipCase::error);
}

TEST(ZipArchiveWindows, TellsRegularFilesFromLinksAndDirectories) {
    testing::check_zip_kind_cases(testing::kinds_with_zip_archive);
}

// A link of the executable's name is passed over for the file that follows it.
TEST(ZipArchiveWindows, OnlyARegularFileIsExtracted) {
    testing::RawEntry link{"hostlark.exe", "..\\other.exe", testing::ZIP_STORED};
    link.made_by = 3 << 8 | 20;
    link.external_attributes = 0120777u << 16;
    TempDir dir;
    testing::write_file(dir / "a.zip", testing::zip_bytes({link}));
    auto refused = extract_executable(dir / "a.zip", dir.path(), 1 << 20);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text, "hostlark.exe in the archive is not a regular file");
    EXPECT_FALSE(std::filesystem::exists(dir / "hostlark.exe"));

    testing::write_file(dir / "a.zip", testing::zip_bytes({link, {"bin/hostlark.exe", "MZ"}}));
    auto extracted = extract_executable(dir / "a.zip", dir.path(), 1 << 20);
    ASSERT_TRUE(extracted.has_value()) << extracted.error().text;
    EXPECT_EQ(testing::read_file(*extracted), "MZ");
}

TEST(ZipArchiveWindows, TheExecutableIsExtractedFromItsFolder) {
    const std::string program = "MZ" + testing::noise(100000);
    TempDir dir;
    testing::write_file(dir / "a.zip", testing::zip_bytes({{"hostlark/", "", testing::ZIP_STORED},
                                                           {"hostlark/README.txt", "read me"},
                                                           {"hostlark/hostlark.exe", program}}));
    auto extracted = extract_executable(dir / "a.zip", dir.path(), 1 << 20);
    ASSERT_TRUE(extracted.has_value()) << extracted.error().text;
    EXPECT_EQ(*extracted, dir / "hostlark.exe");
    EXPECT_EQ(testing::read_file(*extracted), program);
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

TEST(ZipArchiveWindows, AnEncryptedExecutableIsNotExtracted) {
    TempDir dir;
    testing::write_file(
        dir / "a.zip", testing::zip_bytes({{"hostlark.exe", "MZ", testing::ZIP_DEFLATED, 0x0001}}));
    auto extracted = extract_executable(dir / "a.zip", dir.path(), 1 << 20);
    ASSERT_FALSE(extracted.has_value());
    EXPECT_EQ(extracted.error().text, "entry is encrypted");
    EXPECT_FALSE(std::filesystem::exists(dir / "hostlark.exe"));
}

}  // namespace
}  // namespace hostlark
