#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "support/test_support.h"

namespace hostlark::platform {
namespace {

using hostlark::testing::ScopedEnv;

TEST(ExecutablePath, NamesThisTestProgram) {
    auto path = executable_path();
    ASSERT_TRUE(path.ok()) << path.error().text;
    EXPECT_TRUE(path->is_absolute()) << *path;
    EXPECT_EQ(path->filename(), "test_platform");
    EXPECT_TRUE(std::filesystem::is_regular_file(*path)) << *path;
}

struct AppDataCase {
    const char* label;
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::optional<std::filesystem::path> expected;
};

class AppDataBase : public ::testing::TestWithParam<AppDataCase> {};

TEST_P(AppDataBase, FollowsXdgThenHome) {
    const auto& c = GetParam();
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(app_data_base(), c.expected);
}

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
    std::string expected = entry->pw_dir;
    for (const std::optional<std::string>& home :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        ScopedEnv guard("HOME", home);
        EXPECT_EQ(profile_dir(), std::filesystem::path(expected));
    }
}

}  // namespace
}  // namespace hostlark::platform
