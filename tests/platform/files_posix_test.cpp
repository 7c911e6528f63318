#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/test_support.h"
#include "support/unwritable.h"

namespace hostlark {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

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
    std::set<fs::path> made;
    for (int i = 0; i < 3; ++i) {
        auto created = create_private_directory(dir.path(), "hostlark-update-0.2.0-");
        ASSERT_TRUE(created.ok()) << created.error().text;
        EXPECT_EQ(created->parent_path(), dir.path());
        const std::string name = created->filename().string();
        EXPECT_EQ(name.rfind("hostlark-update-0.2.0-", 0), 0u) << name;
        EXPECT_EQ(name.size(), std::string("hostlark-update-0.2.0-").size() + 6) << name;
        EXPECT_EQ(fs::status(*created).permissions(), fs::perms::owner_all) << name;
        EXPECT_TRUE(fs::is_empty(*created));
        made.insert(*created);
    }
    EXPECT_EQ(made.size(), 3u);

    auto missing = create_private_directory(dir / "missing", "x-");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text, "No such file or directory");
}

TEST(ReplaceWithExecutableCopy, TheTargetBecomesAnExecutableCopy) {
    TempDir dir;
    const std::string program = "#!/bin/sh\necho new\n" + std::string(200000, '#');
    testing::write_file(dir / "new", program);
    fs::permissions(dir / "new", fs::perms(0600));
    testing::write_file(dir / "hostlark", "old");
    fs::permissions(dir / "hostlark", fs::perms(0700));
    struct stat before {};
    ASSERT_EQ(::stat((dir / "hostlark").c_str(), &before), 0);

    auto replaced = replace_with_executable_copy(dir / "new", dir / "hostlark");
    ASSERT_TRUE(replaced.ok()) << replaced.error().text;
    EXPECT_EQ(testing::read_file(dir / "hostlark"), program);
    EXPECT_EQ(fs::status(dir / "hostlark").permissions(), fs::perms(0755));
    EXPECT_EQ(testing::read_file(dir / "new"), program);  // the source stays
    struct stat after {};
    ASSERT_EQ(::stat((dir / "hostlark").c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed in, not the old one rewritten
    std::vector<fs::path> names = entries(dir.path());
    std::sort(names.begin(), names.end());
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
        TempDir source_dir;
        TempDir dir;
        if (!c.missing_source) testing::write_file(source_dir / "new", "new");
        testing::write_file(dir / "hostlark", "old");
        std::optional<testing::Unwritable> guard;
        if (c.unwritable_dir) {
            guard.emplace(dir.path());
            if (!guard->holds()) GTEST_SKIP() << "cannot make a directory unwritable here";
        }
        auto replaced = replace_with_executable_copy(source_dir / "new", dir / "hostlark");
        ASSERT_FALSE(replaced.ok());
        EXPECT_NE(std::find(c.errors.begin(), c.errors.end(), replaced.error().text),
                  c.errors.end())
            << replaced.error().text;
        EXPECT_EQ(testing::read_file(dir / "hostlark"), "old");
        EXPECT_EQ(entries(dir.path()), std::vector<fs::path>{"hostlark"});
    }
}

TEST(OutputFile, WritesPiecesTruncatingFirst) {
    TempDir dir;
    testing::write_file(dir / "f", "a much longer old content");
    auto file = OutputFile::create(dir / "f");
    ASSERT_TRUE(file.ok()) << file.error().text;
    for (std::string_view piece : {"one ", "", "two"})
        ASSERT_TRUE(file->write(piece).ok());
    ASSERT_TRUE(file->close().ok());
    EXPECT_FALSE(file->write("late").ok());
    EXPECT_TRUE(file->close().ok());  // closing twice is harmless
    EXPECT_EQ(testing::read_file(dir / "f"), "one two");

    // Moved, the file is written and closed by its new owner only.
    auto first = OutputFile::create(dir / "g");
    ASSERT_TRUE(first.ok());
    OutputFile moved = std::move(*first);
    ASSERT_TRUE(moved.write("moved").ok());
    EXPECT_FALSE(first->write("x").ok());
    ASSERT_TRUE(moved.close().ok());
    EXPECT_EQ(testing::read_file(dir / "g"), "moved");

    auto bad = OutputFile::create(dir / "missing" / "f");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().text, "No such file or directory");
}

TEST(ReadFilePieces, NoPieceLongerThanAsked) {
    TempDir dir;
    const std::string content(20000, 'q');
    testing::write_file(dir / "f", content);
    std::vector<std::size_t> sizes;
    std::string seen;
    auto read = read_file_pieces(
        dir / "f",
        [&](std::string_view piece) {
            sizes.push_back(piece.size());
            seen.append(piece);
        },
        8192);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(seen, content);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{8192, 8192, 3616}));
}

}  // namespace
}  // namespace hostlark
