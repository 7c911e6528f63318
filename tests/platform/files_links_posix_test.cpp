/*
 * Drives the file functions against paths that are more than plain files: FIFOs, devices,
 * directories, and links that are relative, chained, dangling or circular. Each test builds its
 * own TempDir, calls the function under test, then checks the returned result, the state left on
 * disk, or both. Comparing whole listings from names_in exposes leftover temporary files, and
 * mode_of exposes changed permissions.
 */
#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "support/file_size_limit_posix.h"
#include "support/test_support.h"

namespace hostlark {
namespace {

namespace fs = std::filesystem;
using testing::FileSizeLimit;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Sorted because directory_iterator gives no order, so a test can compare the whole listing with a
// literal vector. Links appear under their own names and are not followed.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// fs::status follows links, so a link yields the mode of the file it points to.
fs::perms mode_of(const fs::path& path) {
    return fs::status(path).permissions();
}

// A FIFO once blocked the program until someone wrote into it, and /dev/zero fed it without
// end; both are refused before they are read.
TEST(ReadWholeFile, OnlyRegularFilesUpToTheLimit) {
    TempDir dir;
    // Nothing ever opens the other end, so a plain blocking open for reading would hang the test
    // here.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // Linking to the device needs no privilege, unlike making a device node, and shows that the
    // type is judged after the link is followed.
    fs::create_symlink("/dev/zero", dir / "zero");
    fs::create_directory(dir / "directory");
    write_file(dir / "ten", "0123456789");
    fs::create_symlink("ten", dir / "link-to-ten");
    struct Case {
        const char* name;
        std::uint64_t limit;
        std::string outcome;  // the text read, or the error's
        bool ok;
        std::error_code code;  // the system's, when the system said why
    };
    // The limit is inclusive: ten bytes pass with a limit of 10 and fail with 9. An empty code
    // marks a refusal decided by the function itself, where no system error exists to pass on.
    const std::vector<Case> cases{
        {"fifo", 100, "not a regular file", false, {}},
        {"zero", 100, "not a regular file", false, {}},
        {"directory", 100, "Is a directory", false,
         std::make_error_code(std::errc::is_a_directory)},
        {"missing", 100, "No such file or directory", false,
         std::make_error_code(std::errc::no_such_file_or_directory)},
        {"ten", 10, "0123456789", true, {}},
        {"link-to-ten", 10, "0123456789", true, {}},
        {"ten", 9, "larger than 9 bytes", false, {}},
        {"ten", 0, "larger than 0 bytes", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(c.limit));
        auto text = platform::read_whole_file(dir / c.name, c.limit);
        // Must stop the test on a mismatch, since the next lines take either the value or the
        // error depending on c.ok.
        ASSERT_EQ(text.has_value(), c.ok);
        EXPECT_EQ(c.ok ? *text : text.error().text, c.outcome);
        if (!c.ok) {
            EXPECT_EQ(text.error().code, c.code);
        }
    }
    // Root reads files regardless of their permission bits, so the refusal can be provoked only as
    // another user.
    if (::geteuid() != 0) {
        write_file(dir / "secret", "x");
        fs::permissions(dir / "secret", fs::perms::none);
        auto denied = platform::read_whole_file(dir / "secret", 100);
        ASSERT_FALSE(denied.has_value());
        EXPECT_EQ(denied.error().code, std::errc::permission_denied);
    }
    // 3 MiB against a limit of 2 MiB: a limit of whole mebibytes is worded in MiB, while the limit
    // of 9 above is worded in bytes.
    write_file(dir / "big", std::string(3 * 1024 * 1024, 'x'));
    auto big = platform::read_whole_file(dir / "big", 2 * 1024 * 1024);
    ASSERT_FALSE(big.has_value());
    EXPECT_EQ(big.error().text, "larger than 2 MiB");

    // Shared by both calls below, so finding it empty at the end proves that neither passed any
    // data to its callback before failing.
    std::string pieces;
    EXPECT_FALSE(platform::read_file_pieces(dir / "fifo", [&](std::string_view p) {
                     pieces += p;
                 }).has_value());
    EXPECT_FALSE(platform::read_file_pieces(dir / "zero", [&](std::string_view p) {
                     pieces += p;
                 }).has_value());
    EXPECT_TRUE(pieces.empty());
}

// Dotfile managers keep the data files elsewhere and link them in; a save once put a plain
// file in the link's place, left the real file stale and widened its mode to 0644.
TEST(WriteFileAtomically, ReplacesTheFileALinkPointsToAndKeepsItsMode) {
    TempDir dir;
    fs::create_directory(dir / "data");
    fs::create_directory(dir / "dotfiles");
    write_file(dir / "dotfiles" / "real.json", "old");
    fs::permissions(dir / "dotfiles" / "real.json", fs::perms::owner_read | fs::perms::owner_write);
    // A relative link to a link to the file.
    fs::create_symlink("../dotfiles/middle.json", dir / "data" / "moxlet.json");
    // This second link is absolute, so the chain mixes both kinds: data/moxlet.json leads to
    // ../dotfiles/middle.json, counted from data and not from the working directory, and that
    // leads to real.json.
    fs::create_symlink(dir / "dotfiles" / "real.json", dir / "dotfiles" / "middle.json");

    ASSERT_TRUE(platform::write_file_atomically(dir / "data" / "moxlet.json", "new").has_value());
    EXPECT_TRUE(fs::is_symlink(dir / "data" / "moxlet.json"));
    EXPECT_TRUE(fs::is_symlink(dir / "dotfiles" / "middle.json"));
    EXPECT_EQ(read_file(dir / "dotfiles" / "real.json"), "new");
    EXPECT_EQ(mode_of(dir / "dotfiles" / "real.json"),
              fs::perms::owner_read | fs::perms::owner_write);
    // The exact listings of both directories show that no temporary file stayed beside the link or
    // beside the real file.
    EXPECT_EQ(names_in(dir / "data"), (std::vector<std::string>{"moxlet.json"}));
    EXPECT_EQ(names_in(dir / "dotfiles"), (std::vector<std::string>{"middle.json", "real.json"}));

    // A plain file keeps its mode too; a new one is readable by all.
    write_file(dir / "plain.csv", "old");
    // 0640 differs from the 0600 used above and from the 0644 of a new file, so a fixed mode could
    // not pass all three checks.
    fs::permissions(dir / "plain.csv",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(platform::write_file_atomically(dir / "plain.csv", "new").has_value());
    EXPECT_EQ(mode_of(dir / "plain.csv"),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(platform::write_file_atomically(dir / "fresh.csv", "new").has_value());
    EXPECT_EQ(mode_of(dir / "fresh.csv"), fs::perms::owner_read | fs::perms::owner_write |
                                              fs::perms::group_read | fs::perms::others_read);
}

TEST(WriteFileAtomically, AFailureSaysWhyAndLeavesTheTargetAndNoTemporaryFile) {
    TempDir dir;
    write_file(dir / "target", "old");
    {
        // The text is 22 bytes, well over the 4 given here, so the write fails partway. The inner
        // block ends the limit's lifetime before the checks that follow.
        FileSizeLimit limit(4);
        auto written = platform::write_file_atomically(dir / "target", "longer than four bytes");
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error().text, "File too large");
    }
    EXPECT_EQ(read_file(dir / "target"), "old");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"target"}));

    // The link points to itself, so following it never reaches a file; the call has to return the
    // system's error instead of going round forever.
    fs::create_symlink("loop", dir / "loop");
    auto looped = platform::write_file_atomically(dir / "loop", "x");
    ASSERT_FALSE(looped.has_value());
    EXPECT_EQ(looped.error().text, "Too many levels of symbolic links");
}

// A crash between writing and renaming left a temporary file that nothing removed.
TEST(RemoveStaleTemporaryFiles, RemovesOnlyOurOwnBesideTheFileAndBesideItsLinkTarget) {
    TempDir dir;
    fs::create_directory(dir / "real");
    fs::create_symlink(dir / "real" / "log.csv", dir / "uptime-log.csv");
    // Just the first name is a match: the base name, ".tmp-" and six letters or digits. The others
    // each miss in one way: seven characters, two characters, another base name, and an underscore
    // among the six.
    for (const char* name :
         {"uptime-log.csv.tmp-a1B2c3", "uptime-log.csv.tmp-toolong", "uptime-log.csv.tmp-ab",
          "other.csv.tmp-a1B2c3", "uptime-log.csv.tmp-a_B2c3"})
        write_file(dir / name, "x");
    // Its suffix has the right form, but it is a directory, so it has to stay.
    fs::create_directory(dir / "uptime-log.csv.tmp-Dir123");
    // Named after the link's target, log.csv, and not after the link, because a write through the
    // link puts its temporary file beside the real file.
    write_file(dir / "real" / "log.csv.tmp-XyZ789", "x");
    write_file(dir / "real" / "log.csv", "kept");

    platform::remove_stale_temporary_files(dir / "uptime-log.csv");
    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{"other.csv.tmp-a1B2c3", "real", "uptime-log.csv",
                                        "uptime-log.csv.tmp-Dir123", "uptime-log.csv.tmp-a_B2c3",
                                        "uptime-log.csv.tmp-ab", "uptime-log.csv.tmp-toolong"}));
    EXPECT_EQ(names_in(dir / "real"), (std::vector<std::string>{"log.csv"}));
}

TEST(CreateNewFile, CreatesWhatADanglingLinkPointsTo) {
    TempDir dir;
    // target.csv does not exist yet, so the link dangles until the first call creates the file
    // through it.
    fs::create_symlink("target.csv", dir / "link.csv");
    auto created = platform::create_new_file(dir / "link.csv", "header\n");
    ASSERT_TRUE(created.has_value());
    EXPECT_TRUE(*created);
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    EXPECT_EQ(read_file(dir / "target.csv"), "header\n");
    // An existing file is not an error: the call succeeds with false, and "again" must not replace
    // or follow the first header.
    created = platform::create_new_file(dir / "link.csv", "again\n");
    ASSERT_TRUE(created.has_value());
    EXPECT_FALSE(*created);
    EXPECT_EQ(read_file(dir / "target.csv"), "header\n");
}

TEST(AppendLine, NeverWaitsForAFifoNorWritesIntoADevice) {
    TempDir dir;
    // With no reader on the FIFO, a blocking open for writing would wait forever.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(platform::append_line(dir / "fifo", "row\n").has_value());
    // /dev/null accepts any write and discards it, so without the type check the row would be lost
    // while the call reported success.
    fs::create_symlink("/dev/null", dir / "null");
    auto appended = platform::append_line(dir / "null", "row\n");
    ASSERT_FALSE(appended.has_value());
    EXPECT_EQ(appended.error().text, "not a regular file");
}

}  // namespace
}  // namespace hostlark
