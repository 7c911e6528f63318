/*
 * Exercises creating private directories, replacing an executable, clearing leftovers, and writing
 * and reading files in pieces, all on real directories. Most tests call one function and then
 * compare its result and the directory listing with exact expectations. The kill test spans two
 * processes: a forked child copies from a FIFO while the parent feeds it, kills it midway and then
 * runs the clean-up on what remains.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "support/test_support.h"
#include "support/unwritable.h"

namespace hostlark {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Returned in whatever order the directory gives. Callers that expect several names sort the
// result first; those that expect one name or just a count use it as it is.
std::vector<fs::path> entries(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir))
        found.push_back(e.path().filename());
    return found;
}

TEST(CreatePrivateDirectory, AlwaysANewDirectoryForTheOwnerAlone) {
    TempDir dir;
    // The name without its random part is taken already; that must not matter.
    fs::create_directory(dir / "hostlark-update-0.2.0-");
    // A set drops duplicates, so its size of 3 after three calls with the same prefix proves that
    // three different paths came back.
    std::set<fs::path> made;
    for (int i = 0; i < 3; ++i) {
        auto created = platform::create_private_directory(dir.path(), "hostlark-update-0.2.0-");
        ASSERT_TRUE(created.has_value()) << created.error().text;
        EXPECT_EQ(created->parent_path(), dir.path());
        const std::string name = created->filename().string();
        EXPECT_EQ(name.rfind("hostlark-update-0.2.0-", 0), 0u) << name;
        // The prefix has 22 characters and the random part 6, so the full name has 28.
        EXPECT_EQ(name.size(), std::string("hostlark-update-0.2.0-").size() + 6) << name;
        // owner_all is 0700: the group and others get no access at all.
        EXPECT_EQ(fs::status(*created).permissions(), fs::perms::owner_all) << name;
        EXPECT_TRUE(fs::is_empty(*created));
        made.insert(*created);
    }
    EXPECT_EQ(made.size(), 3u);

    // The parent must exist already; a missing one is reported and not created.
    auto missing = platform::create_private_directory(dir / "missing", "x-");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text, "No such file or directory");
}

TEST(ReplaceWithExecutableCopy, TheTargetBecomesAnExecutableCopy) {
    TempDir dir;
    // The long run of '#' brings the program to about 200 KB, so a copy that stopped after one
    // modest buffer would fail the content check.
    const std::string program = "#!/bin/sh\necho new\n" + std::string(200000, '#');
    testing::write_file(dir / "new", program);
    // Source 0600 and target 0700 both differ from the expected 0755, so the final mode can be
    // inherited from neither file.
    fs::permissions(dir / "new", fs::perms(0600));
    testing::write_file(dir / "hostlark", "old");
    fs::permissions(dir / "hostlark", fs::perms(0700));
    // Keeps the old file's inode number, to be compared after the call.
    struct stat before {};
    ASSERT_EQ(::stat((dir / "hostlark").c_str(), &before), 0);

    auto replaced = platform::replace_with_executable_copy(dir / "new", dir / "hostlark");
    ASSERT_TRUE(replaced.has_value()) << replaced.error().text;
    EXPECT_EQ(testing::read_file(dir / "hostlark"), program);
    EXPECT_EQ(fs::status(dir / "hostlark").permissions(), fs::perms(0755));
    EXPECT_EQ(testing::read_file(dir / "new"), program);  // the source stays
    struct stat after {};
    ASSERT_EQ(::stat((dir / "hostlark").c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed in, not the old one rewritten
    std::vector<fs::path> names = entries(dir.path());
    std::sort(names.begin(), names.end());
    // The full listing also proves that no temporary file remains after a successful replacement.
    EXPECT_EQ(names, (std::vector<fs::path>{"hostlark", "new"}));
}

TEST(ReplaceWithExecutableCopy, AFailureLeavesTheTargetAndNoTemporaryFile) {
    struct Case {
        const char* name;
        bool unwritable_dir;
        bool missing_source;
        std::vector<std::string> errors;  // either, depending on what stops the write
    };
    for (const auto& c : std::vector<Case>{
             {"directory not writable",
              true,
              false,
              {"Permission denied", "Operation not permitted"}},
             {"source missing", false, true, {"No such file or directory"}},
         }) {
        SCOPED_TRACE(c.name);
        // The source has a directory of its own, so making the target's directory unwritable
        // leaves the source alone, and the listing checked at the end holds nothing but the
        // target.
        TempDir source_dir;
        TempDir dir;
        if (!c.missing_source) testing::write_file(source_dir / "new", "new");
        testing::write_file(dir / "hostlark", "old");
        // Filled only for the unwritable case. Being declared after dir, it is destroyed first, at
        // the end of each round, while the directory still exists.
        std::optional<testing::Unwritable> guard;
        if (c.unwritable_dir) {
            guard.emplace(dir.path());
            if (!guard->holds()) GTEST_SKIP() << "cannot make a directory unwritable here";
        }
        auto replaced =
            platform::replace_with_executable_copy(source_dir / "new", dir / "hostlark");
        ASSERT_FALSE(replaced.has_value());
        // Passes if the text equals any one of the case's accepted errors.
        EXPECT_NE(std::find(c.errors.begin(), c.errors.end(), replaced.error().text),
                  c.errors.end())
            << replaced.error().text;
        EXPECT_EQ(testing::read_file(dir / "hostlark"), "old");
        EXPECT_EQ(entries(dir.path()), std::vector<fs::path>{"hostlark"});
    }
}

// A process killed while it copies leaves its temporary file beside the executable; start-up
// clears the temporaries of the executable as it does those of the data files, so the copy
// must be named as they are. The source is a FIFO that is never closed, so the copy is
// caught half done.
TEST(ReplaceWithExecutableCopy, ACopyCutShortByAKillIsFoundAsATemporaryFile) {
    TempDir dir;
    const fs::path fifo = dir / "source";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    testing::write_file(dir / "hostlark", "old");
    // The child's copy blocks on opening the FIFO until the parent opens the writing end. It
    // leaves through _exit so that it neither goes on to run the remaining tests nor runs the exit
    // handlers inherited from the parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool replaced =
            platform::replace_with_executable_copy(fifo, dir / "hostlark").has_value();
        ::_exit(replaced ? 0 : 1);
    }
    // Opened without blocking, which fails until the copy has opened its end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int writer = -1;
    // A non-blocking open for writing fails while the FIFO has no reader, so success here means
    // the child has its source open. The deadline bounds the wait if that never happens.
    while (writer < 0 && std::chrono::steady_clock::now() < deadline) {
        writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The child has to be killed and reaped before the assertion below, which returns from the
    // test at once and would leave it running.
    if (writer < 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    ASSERT_GE(writer, 0) << "the copy never opened its source";
    // Clears O_NONBLOCK, needed just for the open, so that the write below waits for room and
    // delivers the whole piece instead of possibly a part of it.
    ASSERT_EQ(::fcntl(writer, F_SETFL, 0), 0);
    const std::string piece(65536, 'n');
    ASSERT_EQ(::write(writer, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    // True once a third, non-empty file stands beside the target and the FIFO, which means that
    // some of the data has reached the temporary file.
    auto copy_begun = [&] {
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            std::error_code ec;
            if (name != "hostlark" && name != "source" && fs::file_size(e.path(), ec) > 0)
                return true;
        }
        return false;
    };
    // Shares the deadline of the opening loop, so both waits together take about ten seconds at
    // most.
    while (!copy_begun() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(child, SIGKILL);
    // The writer stays open until the child has been reaped. Closing it earlier would show the
    // child the end of its input, and it could finish the copy and rename the file into place.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(writer);
    // Asked again after the kill, because the clean-up below proves something only if the partial
    // file is still there.
    ASSERT_TRUE(copy_begun()) << "the copy never began";
    // The target, the FIFO and exactly one temporary file.
    ASSERT_EQ(entries(dir.path()).size(), 3u);

    platform::remove_stale_temporary_files(dir / "hostlark");
    std::vector<fs::path> names = entries(dir.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<fs::path>{"hostlark", "source"}));
    EXPECT_EQ(testing::read_file(dir / "hostlark"), "old");
}

// Update work folders are removed without following anything: a link named like one stays,
// a link inside one goes without what it points to, and another folder inside keeps the
// work folder in place. Only folders unchanged since the given time are touched.
TEST(RemoveFoldersUnchangedSince, FollowsNoLinkAndKeepsFreshOrFullFolders) {
    TempDir temp;
    // Holds everything the links point to, so any removal that followed a link would show up as a
    // lost file here.
    TempDir outside;
    testing::write_file(outside / "precious", "keep");
    fs::create_directory(outside / "folder");
    testing::write_file(outside / "folder" / "precious", "keep");
    // The name carries the prefix being cleared, but it is a link to a folder, so both the link
    // and its target must survive.
    fs::create_directory_symlink(outside / "folder", temp / "hostlark-update-link");
    fs::create_directory(temp / "hostlark-update-0.2.0-aaaaaa");
    testing::write_file(temp / "hostlark-update-0.2.0-aaaaaa" / "hostlark", "x");
    fs::create_symlink(outside / "precious", temp / "hostlark-update-0.2.0-aaaaaa" / "link");
    fs::create_directory_symlink(outside / "folder",
                                 temp / "hostlark-update-0.2.0-aaaaaa" / "folder-link");
    fs::create_directories(temp / "hostlark-update-0.2.0-bbbbbb" / "sub");
    testing::write_file(temp / "hostlark-update-0.2.0-bbbbbb" / "hostlark", "x");

    // The folders were made moments ago, so a limit one hour in the past counts them as changed
    // since then.
    const auto a_while_ago = std::chrono::system_clock::now() - std::chrono::hours(1);
    platform::remove_folders_unchanged_since(temp.path(), "hostlark-update-", a_while_ago);
    // The file and the two links, all still in place.
    EXPECT_EQ(entries(temp / "hostlark-update-0.2.0-aaaaaa").size(), 3u) << "fresh, so kept";

    // A limit one hour in the future makes the same folders count as unchanged, with no need to
    // alter their times.
    platform::remove_folders_unchanged_since(
        temp.path(), "hostlark-update-", std::chrono::system_clock::now() + std::chrono::hours(1));
    std::vector<fs::path> names = entries(temp.path());
    std::sort(names.begin(), names.end());
    // The aaaaaa folder held just a file and links, so it went completely; bbbbbb stays because of
    // its subfolder.
    EXPECT_EQ(names,
              (std::vector<fs::path>{"hostlark-update-0.2.0-bbbbbb", "hostlark-update-link"}));
    // Keeping the folder does not spare its files: hostlark is gone from it and sub is left.
    EXPECT_EQ(entries(temp / "hostlark-update-0.2.0-bbbbbb"), std::vector<fs::path>{"sub"});
    EXPECT_EQ(testing::read_file(outside / "precious"), "keep");
    EXPECT_EQ(testing::read_file(outside / "folder" / "precious"), "keep");
}

TEST(OutputFile, WritesPiecesTruncatingFirst) {
    TempDir dir;
    // Longer than the new "one two", so without truncation the tail of the old text would remain
    // after it.
    testing::write_file(dir / "f", "a much longer old content");
    auto file = platform::OutputFile::create(dir / "f");
    ASSERT_TRUE(file.has_value()) << file.error().text;
    // The empty piece must succeed and add nothing.
    for (std::string_view piece : {"one ", "", "two"})
        ASSERT_TRUE(file->write(piece).has_value());
    ASSERT_TRUE(file->close().has_value());
    // After close the object has no file to write to, and it must say so instead of dropping the
    // text silently.
    EXPECT_FALSE(file->write("late").has_value());
    EXPECT_TRUE(file->close().has_value());  // closing twice is harmless
    EXPECT_EQ(testing::read_file(dir / "f"), "one two");

    // Moved, the file is written and closed by its new owner only.
    auto first = platform::OutputFile::create(dir / "g");
    ASSERT_TRUE(first.has_value());
    platform::OutputFile moved = std::move(*first);
    ASSERT_TRUE(moved.write("moved").has_value());
    // The moved-from object must refuse writes, or two owners could write to the same file.
    EXPECT_FALSE(first->write("x").has_value());
    ASSERT_TRUE(moved.close().has_value());
    EXPECT_EQ(testing::read_file(dir / "g"), "moved");

    auto bad = platform::OutputFile::create(dir / "missing" / "f");
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().text, "No such file or directory");
}

TEST(ReadFilePieces, NoPieceLongerThanAsked) {
    TempDir dir;
    const std::string content(20000, 'q');
    testing::write_file(dir / "f", content);
    std::vector<std::size_t> sizes;
    std::string seen;
    // The last argument caps a piece at 8192 bytes. Sizes and text are collected apart, to check
    // both the cap and that the pieces join up to the original content.
    auto read = platform::read_file_pieces(
        dir / "f",
        [&](std::string_view piece) {
            sizes.push_back(piece.size());
            seen.append(piece);
        },
        8192);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(seen, content);
    // 20000 bytes make two full pieces, 16384 bytes, and a last one of 3616; no empty piece
    // follows at the end of the file.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{8192, 8192, 3616}));
}

}  // namespace
}  // namespace hostlark
