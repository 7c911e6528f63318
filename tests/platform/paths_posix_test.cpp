/*
 * Checks how the POSIX path functions derive program paths and directories from /proc links,
 * environment variables and the password database. The environment tests set variables through
 * ScopedEnv, where nullopt leaves a variable unset, and call the function while the guard is in
 * scope. The link tests run a real program from a temporary copy, change the file under it and
 * then resolve its /proc link.
 */
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "platform/executable_link.h"
#include "platform/paths.h"
#include "support/test_support.h"

namespace hostlark::platform {
namespace {

using hostlark::testing::ScopedEnv;

TEST(ExecutablePath, NamesThisTestProgram) {
    auto path = executable_path();
    ASSERT_TRUE(path.has_value()) << path.error().text;
    EXPECT_TRUE(path->is_absolute()) << *path;
    EXPECT_EQ(path->filename(), "test_platform");
    EXPECT_TRUE(std::filesystem::is_regular_file(*path)) << *path;
}

// A program started from a copy of `sleep`, ended with the object.
struct Sleeper {
    // Stays -1 when the start failed. The destructor must not hand that to kill, where -1
    // addresses every process the user may signal.
    pid_t pid = -1;
    explicit Sleeper(const std::filesystem::path& program) {
        const std::string path = program.string();
        // posix_spawn wants pointers to non-const char but leaves the strings alone, hence the
        // casts. The 30 seconds bound the life of the process if the destructor never runs.
        char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("30"), nullptr};
        if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) pid = -1;
    }
    // A copy would kill and reap the same pid twice, and the second time the number could belong
    // to another process.
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;
    // The kill comes first, as waitpid would otherwise block until the sleep is over; the wait
    // then reaps the zombie.
    ~Sleeper() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    // Linux appends " (deleted)" to the target of this link once the file the process runs from
    // has been unlinked or renamed over.
    std::filesystem::path link() const { return "/proc/" + std::to_string(pid) + "/exe"; }
};

// What the next start would run is the executable: the name the program was started by, also
// once another copy of the program has renamed a new file over it.
TEST(ExecutableFromLink, NamesTheFileTheProgramWasStartedAs) {
    const std::filesystem::path sleep =
        std::filesystem::exists("/bin/sleep") ? "/bin/sleep" : "/usr/bin/sleep";
    if (!std::filesystem::exists("/proc/self/exe")) GTEST_SKIP() << "no /proc here";
    struct Case {
        const char* name;
        std::string file_name;
        // Called while the program runs, to change what lies under its name before the link is
        // read.
        std::function<void(const std::filesystem::path&)> after_start;
    };
    // In the replaced and removed cases the link ends in "hostlark (deleted)" and must come back
    // as "hostlark"; in the last case the same ending belongs to the real name and must stay.
    for (const auto& c : std::vector<Case>{
             {"unchanged", "hostlark", [](const std::filesystem::path&) {}},
             {"replaced by a rename", "hostlark",
              [](const std::filesystem::path& program) {
                  // Written beside the program and then renamed over it: writing into a running
                  // executable fails on Linux, while a rename gives the name a new file and leaves
                  // the old one to the process.
                  hostlark::testing::write_file(program.string() + ".new", "new version");
                  std::filesystem::rename(program.string() + ".new", program);
              }},
             // The name is still the one a start would use; that nothing is there is for the
             // caller to find.
             {"removed", "hostlark",
              [](const std::filesystem::path& program) { std::filesystem::remove(program); }},
             {"a name of its own ending in the suffix", "hostlark (deleted)",
              [](const std::filesystem::path&) {}},
         }) {
        SCOPED_TRACE(c.name);
        // Declared before the sleeper, so the process is ended before the directory object is
        // destroyed.
        hostlark::testing::TempDir dir;
        const auto program = dir / c.file_name;
        std::filesystem::copy_file(sleep, program);
        Sleeper sleeper(program);
        ASSERT_GT(sleeper.pid, 0);
        c.after_start(program);
        auto found = executable_from_link(sleeper.link());
        ASSERT_TRUE(found.has_value()) << found.error().text;
        EXPECT_EQ(*found, program);
    }
}

TEST(ExecutableFromLink, AMissingLinkIsTheSystemsError) {
    hostlark::testing::TempDir dir;
    auto found = executable_from_link(dir / "missing");
    ASSERT_FALSE(found.has_value());
    // The system's text for ENOENT alone, with no path or prefix added.
    EXPECT_EQ(found.error().text, "No such file or directory");
}

// For xdg and home nullopt means unset, which is a different case from set but empty; for expected
// it means that there is no directory to give.
struct AppDataCase {
    const char* label;
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::optional<std::filesystem::path> expected;
};

class AppDataBase : public ::testing::TestWithParam<AppDataCase> {};

// Both variables are controlled in every row, so the environment of the machine that runs the
// tests cannot decide the result.
TEST_P(AppDataBase, FollowsXdgThenHome) {
    const auto& c = GetParam();
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(app_data_base(), c.expected);
}

// An absolute XDG_CONFIG_HOME is taken as it is. A relative, empty or unset one falls back to
// .config under HOME, so "rel/conf" with "/home/u" gives "/home/u/.config"; if HOME is unset or
// empty too, the result is nullopt. The labels become test names, so they keep to letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppDataBase,
    ::testing::Values(AppDataCase{"xdg_absolute", "/xdg/conf", "/home/u", "/xdg/conf"},
                      AppDataCase{"xdg_relative_ignored", "rel/conf", "/home/u", "/home/u/.config"},
                      AppDataCase{"xdg_empty_ignored", "", "/home/u", "/home/u/.config"},
                      AppDataCase{"xdg_unset", std::nullopt, "/home/u", "/home/u/.config"},
                      AppDataCase{"xdg_absolute_without_home", "/xdg/conf", std::nullopt,
                                  "/xdg/conf"},
                      AppDataCase{"nothing", std::nullopt, std::nullopt, std::nullopt},
                      AppDataCase{"empty_home", "relative", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

// Unlike app_data_base, this has a fixed fallback: an unset, empty or relative TMPDIR gives /tmp.
TEST(TempDirectory, TmpdirWhenAbsoluteElseTmp) {
    struct Case {
        std::optional<std::string> tmpdir;
        std::filesystem::path expected;
    };
    for (const auto& c : std::vector<Case>{{"/var/tmp/u1", "/var/tmp/u1"},
                                           {std::nullopt, "/tmp"},
                                           {"", "/tmp"},
                                           {"relative/tmp", "/tmp"}}) {
        ScopedEnv tmpdir("TMPDIR", c.tmpdir);
        EXPECT_EQ(temp_directory(), c.expected) << c.tmpdir.value_or("<unset>");
    }
}

TEST(ProfileDir, IsHomeWhenSet) {
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(profile_dir(), std::filesystem::path("/home/someone"));
}

TEST(ProfileDir, FallsBackToThePasswordDatabase) {
    passwd* entry = ::getpwuid(::getuid());
    if (entry == nullptr || entry->pw_dir == nullptr || *entry->pw_dir == '\0')
        GTEST_SKIP() << "this user has no password database entry";
    // getpwuid returns static storage that a later lookup may overwrite, so the directory is
    // copied before profile_dir runs.
    std::string expected = entry->pw_dir;
    // An unset and an empty HOME must both lead to the password database.
    for (const std::optional<std::string>& home :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        ScopedEnv guard("HOME", home);
        EXPECT_EQ(profile_dir(), std::filesystem::path(expected));
    }
}

}  // namespace
}  // namespace hostlark::platform
