/*
 * Checks extract_executable where the program is called hostlark.exe, on archives built in memory
 * entry by entry, so that header fields such as attributes and flags can be set directly. Each
 * test writes the archive into a temporary directory, extracts into that same directory, and
 * compares the path, content or error text.
 */
#include "update/extract.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/zip_cases.h"

namespace hostlark {
namespace {

using testing::TempDir;

// A link of the executable's name is passed over for the file that follows it.
TEST(ExtractExecutableWindows, OnlyARegularFileIsExtracted) {
    testing::RawEntry link{"hostlark.exe", "..\\other.exe", testing::ZIP_STORED};
    // The high byte, 3, names Unix as the system that made the entry, which is what gives the
    // attributes below their meaning as a Unix mode; the low byte, 20, is version 2.0 of the
    // format.
    link.made_by = 3 << 8 | 20;
    // A Unix mode sits in the upper 16 bits: 0120000 marks a symbolic link and 0777 its
    // permissions, giving 0xA1FF0000. That doesn't fit a signed int, hence the unsigned literal.
    link.external_attributes = 0120777u << 16;
    TempDir dir;
    testing::write_file(dir / "a.zip", testing::zip_bytes({link}));
    auto refused = extract_executable(dir / "a.zip", dir.path(), 1 << 20);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text, "hostlark.exe in the archive is not a regular file");
    EXPECT_FALSE(std::filesystem::exists(dir / "hostlark.exe"));

    // Overwrites the first archive, keeping the link in front, so success now depends on the
    // search going on past it.
    testing::write_file(dir / "a.zip", testing::zip_bytes({link, {"bin/hostlark.exe", "MZ"}}));
    auto extracted = extract_executable(dir / "a.zip", dir.path(), 1 << 20);
    ASSERT_TRUE(extracted.has_value()) << extracted.error().text;
    EXPECT_EQ(testing::read_file(*extracted), "MZ");
}

TEST(ExtractExecutableWindows, TheExecutableIsExtractedFromItsFolder) {
    const std::string program = "MZ" + testing::noise(100000);
    TempDir dir;
    testing::write_file(dir / "a.zip", testing::zip_bytes({{"hostlark/", "", testing::ZIP_STORED},
                                                           {"hostlark/README.txt", "read me"},
                                                           {"hostlark/hostlark.exe", program}}));
    auto extracted = extract_executable(dir / "a.zip", dir.path(), 1 << 20);
    ASSERT_TRUE(extracted.has_value()) << extracted.error().text;
    // The folder "hostlark/" is neither mistaken for the program nor recreated in the target
    // directory.
    EXPECT_EQ(*extracted, dir / "hostlark.exe");
    EXPECT_EQ(testing::read_file(*extracted), program);
}

TEST(ExtractExecutableWindows, AnEncryptedExecutableIsNotExtracted) {
    TempDir dir;
    // Bit 0 of a zip entry's general-purpose flags marks it as encrypted.
    testing::write_file(
        dir / "a.zip", testing::zip_bytes({{"hostlark.exe", "MZ", testing::ZIP_DEFLATED, 0x0001}}));
    auto extracted = extract_executable(dir / "a.zip", dir.path(), 1 << 20);
    ASSERT_FALSE(extracted.has_value());
    EXPECT_EQ(extracted.error().text, "entry is encrypted");
    EXPECT_FALSE(std::filesystem::exists(dir / "hostlark.exe"));
}

}  // namespace
}  // namespace hostlark
