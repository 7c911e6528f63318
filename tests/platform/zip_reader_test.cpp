/*
 * Checks ZipReader on the shared tables and on archives built in memory. ZipReader::open takes a
 * path or bytes, open_entry picks an entry by its index in entries(), and read pushes the content
 * piece by piece into a sink. Failures come back as results, and each test checks one before it
 * goes on, since the next object exists only on success.
 */
#include "platform/zip_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/zip_cases.h"

namespace hostlark::platform {
namespace {

using testing::RawEntry;
using testing::ZIP_STORED;

// The member pointer picks which expected error of a ZipCase applies, here the own reader's.
TEST(ZipReader, ReadsOrRefusesEveryArchiveOfTheTable) {
    testing::check_zip_cases(testing::read_with_zip_reader, &testing::ZipCase::error);
}

TEST(ZipReader, TellsRegularFilesFromLinksAndDirectories) {
    testing::check_zip_kind_cases(testing::kinds_with_zip_reader);
}

TEST(ZipReader, HandsTheContentOverInBoundedPieces) {
    const std::string big = testing::noise(300000);
    for (const auto method : {ZIP_STORED, testing::ZIP_DEFLATED}) {
        SCOPED_TRACE(method);
        auto reader =
            ZipReader::open(zip_bytes_of_memory(testing::zip_bytes({{"a", big, method}})));
        ASSERT_TRUE(reader.has_value()) << reader.error().text;
        auto entry = reader->open_entry(0);
        ASSERT_TRUE(entry.has_value()) << entry.error().text;
        std::string content;
        std::size_t pieces = 0;
        // The sink is handed views, so it copies each piece into content; an empty Result tells
        // the reader to go on.
        auto read = entry->read([&](std::string_view piece) {
            EXPECT_LE(piece.size(), 65536u);
            content += piece;
            ++pieces;
            return platform::Result<void>{};
        });
        ASSERT_TRUE(read.has_value()) << read.error().text;
        EXPECT_EQ(content, big);
        // 300000 bytes in pieces of at most 65536 need at least five, as four hold only 262144.
        EXPECT_GE(pieces, 5u);
    }
}

TEST(ZipReader, TheSinksFailureEndsTheRead) {
    auto reader =
        ZipReader::open(zip_bytes_of_memory(testing::zip_bytes({{"a", testing::noise(300000)}})));
    ASSERT_TRUE(reader.has_value()) << reader.error().text;
    auto entry = reader->open_entry(0);
    ASSERT_TRUE(entry.has_value()) << entry.error().text;
    int calls = 0;
    auto read = entry->read([&](std::string_view) -> platform::Result<void> {
        ++calls;
        return platform::fail("disk full");
    });
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().text, "disk full");
    // One call, although the content is longer than one piece can be: nothing more is delivered
    // once the sink has failed.
    EXPECT_EQ(calls, 1);
}

// A size that lies upwards gets no further than the data that is there: nothing is set aside
// for it, and the content stops where the stream does.
TEST(ZipReader, AHugeClaimedSizeGetsOnlyTheRealContent) {
    RawEntry entry{"a", "small content", testing::ZIP_DEFLATED};
    // This claims 16 bytes less than 4 GiB, where the content has 13.
    entry.size = 0xFFFFFFF0;
    auto reader = ZipReader::open(zip_bytes_of_memory(testing::zip_bytes({entry})));
    ASSERT_TRUE(reader.has_value()) << reader.error().text;
    EXPECT_EQ(reader->entries().at(0).size, 0xFFFFFFF0u);
    auto opened = reader->open_entry(0);
    ASSERT_TRUE(opened.has_value()) << opened.error().text;
    std::string content;
    auto read = opened->read([&](std::string_view piece) {
        content += piece;
        return platform::Result<void>{};
    });
    // The read fails although the sink already has the whole content, so a caller must not rely on
    // what it received until read has succeeded.
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().text, "entry size mismatch");
    EXPECT_EQ(content, "small content");
}

TEST(ZipReader, TheCentralDirectoryDescribesEachEntry) {
    auto reader = ZipReader::open(zip_bytes_of_memory(
        testing::zip_bytes({{"bin/", "", ZIP_STORED}, {"bin/hostlark", "abc"}})));
    ASSERT_TRUE(reader.has_value()) << reader.error().text;
    ASSERT_EQ(reader->entries().size(), 2u);
    const auto& second = reader->entries()[1];
    EXPECT_EQ(second.name, "bin/hostlark");
    EXPECT_EQ(second.method, testing::ZIP_DEFLATED);
    EXPECT_EQ(second.size, 3u);
    EXPECT_EQ(second.crc32, 0x352441C2u);  // CRC-32 of "abc"
    // The entry "bin/" comes first in the archive, so this header cannot lie at offset 0.
    EXPECT_GT(second.local_header_offset, 0u);
    // Two entries have the indexes 0 and 1, so 2 is the first one past the end.
    auto past = reader->open_entry(2);
    ASSERT_FALSE(past.has_value());
    EXPECT_EQ(past.error().text, "no such entry");
}

TEST(ZipReader, AMissingFileIsAnError) {
    testing::TempDir dir;
    auto reader = ZipReader::open(dir / "missing.zip");
    ASSERT_FALSE(reader.has_value());
    // Only the presence of a text is checked, as its wording depends on the system.
    EXPECT_NE(reader.error().text, "");
    EXPECT_FALSE(ZipReader::open(dir.path()).has_value());
}

}  // namespace
}  // namespace hostlark::platform
