/*
 * Checks folder lookups, environment reading, UTF-8 path conversion and the detection of a
 * portable folder against the real system. The earlier tests call the platform functions in this
 * process and change variables through scoped objects. Where an answer depends on the executable's
 * own location, that will not do: run_copy_in puts a helper program into a prepared folder, runs
 * it there and hands back what it printed. The files a case needs must therefore be in place
 * before the copy is run.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/environment.h"
#include "platform/process.h"
#include "support/test_support.h"
#include "windows/support.h"

namespace hostlark {
namespace {

namespace fs = std::filesystem;
using testing::helper;
using testing::lines_of;
using testing::TempDir;
using testing::write_file;

// An unset variable gives an empty path, which then fails the comparison instead of building a
// string from null.
fs::path env_path(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? platform::path_from_utf8(value) : fs::path();
}

TEST(KnownFolders, AreTheUsersRoamingDataAndProfile) {
    auto roaming = platform::app_data_base();
    auto profile = platform::profile_dir();
    ASSERT_TRUE(roaming && profile);
    EXPECT_TRUE(roaming->is_absolute());
    EXPECT_TRUE(fs::is_directory(*roaming));
    EXPECT_TRUE(fs::is_directory(*profile));
    // The environment says the same as the known-folder lookups.
    EXPECT_EQ(*roaming, env_path("APPDATA"));
    EXPECT_EQ(*profile, env_path("USERPROFILE"));
}

TEST(TempDirectory, FollowsTmp) {
    TempDir tmp;
    const fs::path dir = tmp.path() / "temp here";
    fs::create_directories(dir);
    testing::ScopedEnv variable("TMP", platform::path_to_utf8(dir));
    EXPECT_EQ(platform::temp_directory(), dir);
}

// ScopedEnv sets variables through the C runtime's narrow interface, so the values stay ASCII.
TEST(Environment, ValuesAndNothingWhenUnsetOrEmpty) {
    testing::ScopedEnv set("HOSTLARK_TEST_VALUE", "https://127.0.0.1:8443");
    EXPECT_EQ(platform::environment_variable("HOSTLARK_TEST_VALUE"), "https://127.0.0.1:8443");
    testing::ScopedEnv empty("HOSTLARK_TEST_EMPTY", "");
    EXPECT_EQ(platform::environment_variable("HOSTLARK_TEST_EMPTY"), std::nullopt);
    EXPECT_EQ(platform::environment_variable("HOSTLARK_TEST_UNSET"), std::nullopt);
}

TEST(Utf8Paths, RoundTripAndReplaceWhatIsInvalid) {
    const std::string name = "C:\\Users\\J\xC3\xB6rg\\\xF0\x9F\x98\x80 data";
    EXPECT_EQ(platform::path_from_utf8(name).native(), L"C:\\Users\\J\u00F6rg\\\U0001F600 data");
    EXPECT_EQ(platform::path_to_utf8(platform::path_from_utf8(name)), name);
    // The literal is split because a hex escape takes every hex digit that follows, and b is one.
    // The lone byte FF becomes U+FFFD.
    EXPECT_EQ(platform::path_from_utf8("a\xFF"
                                       "b")
                  .native(),
              L"a\uFFFDb");
    // D800 is the first half of a surrogate pair with no second half, so it has no UTF-8 form; EF
    // BF BD is U+FFFD.
    EXPECT_EQ(platform::path_to_utf8(fs::path(std::wstring{L'x', wchar_t(0xD800), L'y'})),
              "x\xEF\xBF\xBDy");
}

// Runs a copy of the helper from `dir` and returns its two lines: where it is, and its
// portable folder or "none".
std::vector<std::string> run_copy_in(const fs::path& dir) {
    fs::create_directories(dir);
    const fs::path copy = dir / "hostlark.exe";
    fs::copy_file(helper("hostlark_where"), copy, fs::copy_options::overwrite_existing);
    auto output = platform::run_captured(platform::path_to_utf8(copy), {});
    if (!output) return {"did not run"};
    auto lines = lines_of(output->stdout_bytes);
    // Pads short output with empty strings, so that index 1 exists even if the helper printed a
    // single line.
    lines.resize(2);
    return lines;
}

TEST(ExecutablePath, IsTheCopysOwnPathWithBlanksAndLettersBeyondAscii) {
    TempDir tmp;
    // Each round below adds 26 characters, a separator and 25 letters and blanks. From at most 199
    // the folder ends at 225 or less, and \hostlark.exe adds 13: 238, under the 260 of MAX_PATH.
    fs::path dir = tmp.path() / L"caf\u00E9 \u6F22\u5B57";
    // Long, but short enough to start: CreateProcess takes no program path past MAX_PATH.
    while (dir.native().size() < 200)
        dir /= L"a folder with a long name";
    auto lines = run_copy_in(dir);
    EXPECT_EQ(lines[0], platform::path_to_utf8(dir / "hostlark.exe"));
}

TEST(PortableMode, FollowsTheFilesBesideTheExecutable) {
    struct Case {
        const char* name;
        const char* folder;
        std::vector<const char*> files;
        const char* directory;  // made a directory instead of a file
        bool portable;
    };
    // One file or directory of a known name is enough, unless a folder on the path is called
    // exactly target, which outweighs even the marker. The last two cases pin that match as
    // case-sensitive and on the whole folder name.
    const std::vector<Case> cases{
        {"marker", "m", {"hostlark.portable"}, nullptr, true},
        {"marker directory", "md", {}, "hostlark.portable", true},
        {"configuration only", "c", {"moxlet.json"}, nullptr, true},
        {"host list only", "h", {"hosts.csv"}, nullptr, true},
        {"uptime log only", "u", {"uptime-log.csv"}, nullptr, true},
        {"nothing", "n", {}, nullptr, false},
        {"other files", "o", {"hostlark.portable.txt", "readme.txt"}, nullptr, false},
        {"below a target folder", "target\\x", {"hostlark.portable"}, nullptr, false},
        {"in a target folder", "target", {"moxlet.json"}, nullptr, false},
        {"Target differs in case", "Target", {"hostlark.portable"}, nullptr, true},
        {"target as part of a name", "targets", {"hostlark.portable"}, nullptr, true},
    };
    TempDir tmp;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name gives each case a tree of its own. Without it target and Target would be
        // the same folder on a file system that ignores case, and files of one case would count
        // for the other.
        const fs::path dir = tmp / c.name / c.folder;
        fs::create_directories(dir);
        for (const char* f : c.files)
            write_file(dir / f, "");
        if (c.directory) fs::create_directory(dir / c.directory);
        auto lines = run_copy_in(dir);
        EXPECT_EQ(lines[1], c.portable ? platform::path_to_utf8(dir) : "none");
    }
}

}  // namespace
}  // namespace hostlark
