/*
 * Checks how the data directory is chosen: beside the executable when a witness file is there,
 * otherwise a hostlark folder under the configured base. The tests build throwaway directories,
 * point environment variables or the working directory at them, and compare the returned paths and
 * what is left on disk. Tests that go through the running program's own path skip themselves if
 * that path looks portable. The process-wide lookup keeps its first answer, so it is exercised in
 * a separate process.
 */
#include "storage/data_paths.h"

#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace hostlark {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

// One directory layout and the verdict it must give. When file is nullptr, file_is_directory has
// no effect.
struct PortableCase {
    const char* label;
    const char* exe_dir;     // relative to the temporary directory
    const char* file;        // created beside the executable; nullptr for none
    bool file_is_directory;  // create it as a directory instead of a file
    bool portable;
};

class PortableDirFor : public ::testing::TestWithParam<PortableCase> {};

TEST_P(PortableDirFor, DecidesByWitnessFilesAndBuildFolders) {
    const auto& c = GetParam();
    TempDir tmp;
    fs::path dir = tmp.path() / c.exe_dir;
    fs::create_directories(dir);
    if (c.file != nullptr) {
        if (c.file_is_directory)
            fs::create_directory(dir / c.file);
        else
            write_file(dir / c.file, "");
    }
    // The executable itself is never created, so the verdict can rest only on the path and on what
    // lies in its parent directory.
    auto result = portable_dir_for(dir / "hostlark");
    if (c.portable) {
        // Stops the test here on an empty result, because the next line dereferences it.
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, dir);
    } else {
        // The streamed value is evaluated only when the expectation fails, which is when the
        // optional holds a path.
        EXPECT_FALSE(result.has_value()) << *result;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortableDirFor,
    ::testing::Values(
        PortableCase{"marker", "app", "hostlark.portable", false, true},
        PortableCase{"marker_directory", "app", "hostlark.portable", true, true},
        PortableCase{"config_only", "app", "moxlet.json", false, true},
        PortableCase{"hosts_csv_only", "app", "hosts.csv", false, true},
        PortableCase{"uptime_log_only", "app", "uptime-log.csv", false, true},
        PortableCase{"data_file_as_directory", "app", "uptime-log.csv", true, true},
        PortableCase{"nothing", "app", nullptr, false, false},
        PortableCase{"unrelated_file", "app", "hostlark.portable.txt", false, false},
        PortableCase{"target_parent", "target/release", "hostlark.portable", false, false},
        PortableCase{"target_itself", "x/target", "moxlet.json", false, false},
        PortableCase{"target_other_case", "Target/release", "hostlark.portable", false, true},
        PortableCase{"target_prefix_only", "targets/release", "hostlark.portable", false, true},
        PortableCase{"target_suffix_only", "my-target/release", "hostlark.portable", false, true}),
    [](const auto& info) { return std::string(info.param.label); });

// A bare file name has an empty parent path, which must not be taken to mean the current
// directory.
TEST(PortableDirFor, ExecutableWithoutParentIsNotPortable) {
    EXPECT_FALSE(portable_dir_for("hostlark").has_value());
}

// The disk is consulted on every call. If the first answer were cached, the later expectations
// would fail.
TEST(PortableDirFor, SeesAMarkerCreatedLater) {
    TempDir tmp;
    fs::path exe = tmp / "hostlark";
    EXPECT_FALSE(portable_dir_for(exe).has_value());
    write_file(tmp / "hostlark.portable", "");
    EXPECT_EQ(portable_dir_for(exe), tmp.path());
    fs::remove(tmp / "hostlark.portable");
    EXPECT_FALSE(portable_dir_for(exe).has_value());
}

TEST(DataPathsIn, JoinsTheThreeFileNames) {
    DataPaths p = data_paths_in("/d/hostlark");
    EXPECT_EQ(p.config_path, fs::path("/d/hostlark/moxlet.json"));
    EXPECT_EQ(p.hosts_csv_path, fs::path("/d/hostlark/hosts.csv"));
    EXPECT_EQ(p.uptime_log_path, fs::path("/d/hostlark/uptime-log.csv"));
}

// Changes the working directory for one test and puts it back.
class ScopedCwd {
  public:
    // The old directory is saved in the initialiser, before the body changes it.
    explicit ScopedCwd(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~ScopedCwd() { fs::current_path(old_); }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

  private:
    fs::path old_;
};

// The test program itself is the executable examined; these need it to be non-portable.
bool running_portable() {
    return portable_dir().has_value();
}

TEST(ResolveDataPaths, UsesTheAppDataFolderAndCreatesIt) {
    if (running_portable()) GTEST_SKIP() << "the test program's directory looks portable";
    TempDir tmp;
    // The conf folder does not exist yet, so resolving has to create two levels, conf and
    // conf/hostlark.
    ScopedEnv xdg("XDG_CONFIG_HOME", (tmp / "conf").string());
    DataPaths p = resolve_data_paths();
    EXPECT_EQ(p.config_path, tmp / "conf" / "hostlark" / "moxlet.json");
    EXPECT_EQ(p.uptime_log_path, tmp / "conf" / "hostlark" / "uptime-log.csv");
    EXPECT_TRUE(fs::is_directory(tmp / "conf" / "hostlark"));
    EXPECT_FALSE(fs::exists(p.config_path));
}

// The help names this directory; asking for it must leave no trace.
TEST(DefaultDataDir, NamesTheAppDataFolderWithoutCreatingIt) {
    if (running_portable()) GTEST_SKIP() << "the test program's directory looks portable";
    TempDir tmp;
    ScopedEnv xdg("XDG_CONFIG_HOME", (tmp / "conf").string());
    EXPECT_EQ(default_data_dir(), tmp / "conf" / "hostlark");
    // Looks at conf rather than conf/hostlark, so creating even the base folder would be noticed.
    EXPECT_FALSE(fs::exists(tmp / "conf"));
}

TEST(PrepareDataDir, CreatesTheWholePathAndKeepsWhatIsThere) {
    TempDir tmp;
    DataPaths p = prepare_data_dir(tmp / "a" / "b");
    EXPECT_TRUE(fs::is_directory(tmp / "a" / "b"));
    EXPECT_EQ(p.lock_path, tmp / "a" / "b" / "hostlark.lock");
    write_file(tmp / "a" / "b" / "moxlet.json", "kept");
    // A second call on an existing directory must succeed and leave its files unchanged.
    prepare_data_dir(tmp / "a" / "b");
    EXPECT_EQ(testing::read_file(tmp / "a" / "b" / "moxlet.json"), "kept");
}

TEST(ResolveDataPaths, WithoutABaseFolderUsesARelativeDirectory) {
    if (running_portable()) GTEST_SKIP() << "the test program's directory looks portable";
    TempDir tmp;
    // Declared after tmp and so destroyed before it: the process leaves the directory before the
    // directory is cleaned up.
    ScopedCwd cwd(tmp.path());
    ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    DataPaths p = resolve_data_paths();
    // Paths compare component by component, so the leading dot is part of the expected result.
    EXPECT_EQ(p.config_path, fs::path("./hostlark/moxlet.json"));
    EXPECT_TRUE(fs::is_directory(tmp / "hostlark"));
}

TEST(ResolveDataPaths, IgnoresAFailedDirectoryCreation) {
    if (running_portable()) GTEST_SKIP() << "the test program's directory looks portable";
    TempDir tmp;
    // With a regular file in the way, conf/hostlark cannot be created whatever the user's
    // permissions. The path must still come back, without an exception.
    write_file(tmp / "conf", "a file where the base folder should be");
    ScopedEnv xdg("XDG_CONFIG_HOME", (tmp / "conf").string());
    DataPaths p = resolve_data_paths();
    EXPECT_EQ(p.hosts_csv_path, tmp / "conf" / "hostlark" / "hosts.csv");
}

// The first call decides for the whole process. Checked in a fresh copy of the test program
// (a threadsafe death test re-runs it), so that no earlier test's call has decided already.
TEST(DataPaths, ResolvesOnceForTheWholeProcess) {
    if (running_portable()) GTEST_SKIP() << "the test program's directory looks portable";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir tmp, elsewhere;
    ScopedEnv xdg("XDG_CONFIG_HOME", tmp.path().string());
    auto resolve_twice = [&] {
        const DataPaths& first = data_paths();
        // The base changes between the two calls, so a second resolution would return a path under
        // elsewhere and create a folder there.
        ScopedEnv moved("XDG_CONFIG_HOME", elsewhere.path().string());
        const DataPaths& second = data_paths();
        const bool once = &first == &second &&
                          second.config_path == tmp / "hostlark" / "moxlet.json" &&
                          fs::is_directory(tmp / "hostlark") && !fs::exists(elsewhere / "hostlark");
        // The exit status carries the verdict to the parent process, which is why all the
        // conditions are folded into one bool.
        std::exit(once ? 0 : 1);
    };
    EXPECT_EXIT(resolve_twice(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace hostlark
