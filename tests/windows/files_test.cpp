/*
 * Runs the platform file functions on real files in a temporary folder and reads the results back
 * from disk. Each test has a TempDir of its own, so they share no state and can run in any order.
 * Where a function works through a temporary file, counting or listing the folder's entries shows
 * whether one was left behind. Failures are mostly provoked with missing folders, directories and
 * the NUL device.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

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
    // The name holds a non-ASCII letter, so it is converted from UTF-8 explicitly: on Windows a
    // path built from a narrow string would be read in the active code page.
    const fs::path target = dir.path() / platform::path_from_utf8("moxlet \xC3\xA9.json");
    EXPECT_TRUE(platform::write_file_atomically(target, "first"));
    // The first call creates the target; this one has to replace a file that is already there.
    EXPECT_TRUE(platform::write_file_atomically(target, "second, longer"));
    EXPECT_EQ(read_file(target), "second, longer");
    // A default-made directory_iterator is the end, so the distance is the number of entries: 1 is
    // the target alone.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    // A folder that does not exist: nothing is written and no temporary is left.
    EXPECT_FALSE(platform::write_file_atomically(dir.path() / "missing" / "x.json", "x"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// create_new_file answers on two levels: the outer result says whether the call failed, the inner
// bool whether the file was made. A file that already exists is no failure but a false, and its
// content stays, as "header" in the text read later shows.
TEST(Files, CreateNewAppendAndRead) {
    TempDir dir;
    const fs::path log = dir / "uptime-log.csv";
    auto created = platform::create_new_file(log, "header\n");
    ASSERT_TRUE(created);
    EXPECT_TRUE(*created);
    auto again = platform::create_new_file(log, "other\n");
    ASSERT_TRUE(again);
    EXPECT_FALSE(*again);
    ASSERT_TRUE(platform::append_line(log, "row 1\n"));
    ASSERT_TRUE(platform::append_line(log, "row 2\n"));
    auto text = platform::read_whole_file(log, 1024);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "header\nrow 1\nrow 2\n");
    std::string pieces;
    ASSERT_TRUE(platform::read_file_pieces(log, [&](std::string_view p) { pieces += p; }));
    EXPECT_EQ(pieces, *text);
    // The 19 bytes there are replaced by 3; any left over from the old text would show in the next
    // check.
    ASSERT_TRUE(platform::write_whole_file(log, "new"));
    EXPECT_EQ(read_file(log), "new");
    EXPECT_FALSE(platform::append_line(dir / "absent.csv", "x")) << "append never creates";
}

// The file ends in the middle of a row, with no line break. The first append has to add one before
// its own row; the second finds the file ending in a line break and must add none, or an empty
// line would appear.
TEST(Files, AnAppendAfterATornRowStartsALineOfItsOwn) {
    TempDir dir;
    const fs::path log = dir / "uptime-log.csv";
    write_file(log, "timestamp\n2026-12");
    ASSERT_TRUE(platform::append_line(log, "2026-12-13 15:46:29,127.0.0.1,UP,0\n"));
    ASSERT_TRUE(platform::append_line(log, "2026-12-13 15:46:31,127.0.0.1,UP,0\n"));
    EXPECT_EQ(read_file(log),
              "timestamp\n2026-12\n2026-12-13 15:46:29,127.0.0.1,UP,0\n"
              "2026-12-13 15:46:31,127.0.0.1,UP,0\n");
    // An empty file has no torn row to close, so the row must not start with a line break.
    write_file(dir / "empty.csv", "");
    ASSERT_TRUE(platform::append_line(dir / "empty.csv", "row\n"));
    EXPECT_EQ(read_file(dir / "empty.csv"), "row\n");
}

// The file is 10 bytes long: a limit of 10 reads it and a limit of 9 refuses it, so the limit
// itself is still allowed.
TEST(Files, ReadsOnlyFilesOnDiskUpToTheLimit) {
    TempDir dir;
    write_file(dir / "f", "0123456789");
    EXPECT_TRUE(platform::read_whole_file(dir / "f", 10));
    auto large = platform::read_whole_file(dir / "f", 9);
    ASSERT_FALSE(large);
    EXPECT_EQ(large.error().text, "larger than 9 bytes");
    auto device = platform::read_whole_file(L"NUL", 1024);
    EXPECT_FALSE(device) << "a device is no data file";
    EXPECT_FALSE(platform::read_file_pieces(dir.path(), [](std::string_view) {}));
    EXPECT_FALSE(platform::append_line(L"NUL", "row\n"));
}

TEST(Files, AtomicReplaceKeepsAttributesAndStaleTemporariesGo) {
    TempDir dir;
    const fs::path target = dir / "moxlet.json";
    write_file(target, "old");
    // The replacement is a new file, so the hidden attribute survives only if it is carried over.
    ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(platform::write_file_atomically(target, "new"));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_TRUE(::GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN);

    // Only the first name fits: the target's own name, ".tmp-" and six letters or digits. The
    // second has seven, the third an underscore, and the fourth belongs to another target.
    for (const char* name : {"moxlet.json.tmp-a1B2c3", "moxlet.json.tmp-toolong",
                             "moxlet.json.tmp-a_B2c3", "other.json.tmp-a1B2c3"})
        write_file(dir / name, "x");
    // The name fits the pattern, so being a folder is all that keeps it.
    fs::create_directory(dir / "moxlet.json.tmp-Dir123");
    platform::remove_stale_temporary_files(target);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    // The order of directory entries is unspecified. Sorted by character code, "Dir123" comes
    // before "a_B2c3", as capitals precede small letters.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"moxlet.json", "moxlet.json.tmp-Dir123",
                                              "moxlet.json.tmp-a_B2c3", "moxlet.json.tmp-toolong",
                                              "other.json.tmp-a1B2c3"}));
}

// Windows ends its messages with a full stop and a line break. Both must be gone, so that the text
// can stand inside a longer message.
TEST(Files, FailuresCarryTheSystemsWords) {
    TempDir dir;
    auto missing = platform::read_whole_file(dir / "absent.json", 1024);
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().text.empty());
    EXPECT_NE(missing.error().text.back(), '\n');
    EXPECT_NE(missing.error().text.back(), '.');
    EXPECT_FALSE(platform::read_whole_file(dir.path(), 1024)) << "a folder is no file";
}

TEST(Files, StampFollowsSizeAndTime) {
    TempDir dir;
    EXPECT_FALSE(platform::file_stamp(dir / "absent"));
    write_file(dir / "f", "12345");
    auto stamp = platform::file_stamp(dir / "f");
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->size, 5u);
    // Windows file times count from 1601 and system_clock from 1970, so a missing conversion would
    // put the two centuries apart.
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // Written just now, so within a day of the clock: this checks the epoch, not the speed.
    constexpr std::int64_t DAY_NS = 86'400'000'000'000;
    EXPECT_LT(std::abs(stamp->modified_ns - now), DAY_NS);
    // One byte longer than before, so the stamp differs even if both writes get the same time.
    write_file(dir / "f", "123456");
    EXPECT_NE(platform::file_stamp(dir / "f"), stamp);
}

TEST(Files, OutputFileWritesPiecesAfterTruncating) {
    TempDir dir;
    write_file(dir / "f", "a much longer old content");
    auto file = platform::OutputFile::create(dir / "f");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write("one "));
    ASSERT_TRUE(file->write("two"));
    ASSERT_TRUE(file->close());
    // A write after close must fail and leave the file as it was, which the next check confirms.
    EXPECT_FALSE(file->write("late"));
    EXPECT_EQ(read_file(dir / "f"), "one two");
    EXPECT_FALSE(platform::OutputFile::create(dir / "missing" / "f"));

    std::string pieces;
    std::size_t longest = 0;
    // The 20000 bytes do not fit in one piece of at most 8192: full pieces would be 8192, 8192 and
    // 3616. A longest piece of exactly 8192 shows that the limit is reached but not passed.
    write_file(dir / "g", std::string(20000, 'q'));
    ASSERT_TRUE(platform::read_file_pieces(
        dir / "g",
        [&](std::string_view p) {
            pieces += p;
            longest = std::max(longest, p.size());
        },
        8192));
    EXPECT_EQ(pieces, std::string(20000, 'q'));
    EXPECT_EQ(longest, 8192u);
}

// The same prefix is given twice in the same folder, so the difference between the names has to
// come from what is added after it.
TEST(Files, PrivateDirectoriesAreNewEachTime) {
    TempDir dir;
    auto first = platform::create_private_directory(dir.path(), "hostlark-update-0.2.0-");
    auto second = platform::create_private_directory(dir.path(), "hostlark-update-0.2.0-");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    for (const auto& made : {*first, *second}) {
        EXPECT_TRUE(fs::is_directory(made));
        EXPECT_EQ(made.parent_path(), dir.path());
        // rfind with position 0 can match only at the start, so a result of 0 means that the name
        // begins with the prefix.
        EXPECT_EQ(made.filename().wstring().rfind(L"hostlark-update-0.2.0-", 0), 0u);
    }
    EXPECT_FALSE(platform::create_private_directory(dir / "missing", "x-"));
}

// The source is copied, not moved, so it must still be there afterwards. A missing source fails
// and leaves the program installed before it untouched.
TEST(Files, ExecutableCopyReplacesTheTargetAndLeavesNoTemporary) {
    TempDir dir;
    write_file(dir / "new.exe", "new program");
    write_file(dir / "hostlark.exe", "old program");
    ASSERT_TRUE(platform::replace_with_executable_copy(dir / "new.exe", dir / "hostlark.exe"));
    EXPECT_EQ(read_file(dir / "hostlark.exe"), "new program");
    EXPECT_EQ(read_file(dir / "new.exe"), "new program");
    EXPECT_FALSE(platform::replace_with_executable_copy(dir / "absent.exe", dir / "hostlark.exe"));
    EXPECT_EQ(read_file(dir / "hostlark.exe"), "new program");
    // Just the source and the target, after one call that worked and one that failed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace hostlark
