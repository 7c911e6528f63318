#include "platform/files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "support/test_support.h"

namespace hostlark {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(Files, AtomicReplaceLeavesOnlyTheTarget) {
    TempDir dir;
    const fs::path target = dir.path() / platform::path_from_utf8("moxlet \xC3\xA9.json");
    EXPECT_TRUE(write_file_atomically(target, "first"));
    EXPECT_TRUE(write_file_atomically(target, "second, longer"));
    EXPECT_EQ(read_file(target), "second, longer");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    // A folder that does not exist: nothing is written and no temporary is left.
    EXPECT_FALSE(write_file_atomically(dir.path() / "missing" / "x.json", "x"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(Files, CreateNewAppendAndRead) {
    TempDir dir;
    const fs::path log = dir / "uptime-log.csv";
    auto created = create_new_file(log, "header\n");
    ASSERT_TRUE(created);
    EXPECT_TRUE(*created);
    auto again = create_new_file(log, "other\n");
    ASSERT_TRUE(again);
    EXPECT_FALSE(*again);
    ASSERT_TRUE(append_to_file(log, "row 1\n"));
    ASSERT_TRUE(append_to_file(log, "row 2\n"));
    auto text = read_whole_file(log);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "header\nrow 1\nrow 2\n");
    std::string pieces;
    ASSERT_TRUE(read_file_pieces(log, [&](std::string_view p) { pieces += p; }));
    EXPECT_EQ(pieces, *text);
    ASSERT_TRUE(write_whole_file(log, "new"));
    EXPECT_EQ(read_file(log), "new");
    EXPECT_FALSE(append_to_file(dir / "absent.csv", "x")) << "append never creates";
}

TEST(Files, FailuresCarryTheSystemsWords) {
    TempDir dir;
    auto missing = read_whole_file(dir / "absent.json");
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().text.empty());
    EXPECT_NE(missing.error().text.back(), '\n');
    EXPECT_NE(missing.error().text.back(), '.');
    EXPECT_FALSE(read_whole_file(dir.path())) << "a folder is no file";
}

TEST(Files, StampFollowsSizeAndTime) {
    TempDir dir;
    EXPECT_FALSE(file_stamp(dir / "absent"));
    write_file(dir / "f", "12345");
    auto stamp = file_stamp(dir / "f");
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->size, 5u);
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // Written just now, so within a day of the clock: this checks the epoch, not the speed.
    constexpr std::int64_t DAY_NS = 86'400'000'000'000;
    EXPECT_LT(std::abs(stamp->modified_ns - now), DAY_NS);
    write_file(dir / "f", "123456");
    EXPECT_NE(file_stamp(dir / "f"), stamp);
}

}  // namespace
}  // namespace hostlark
