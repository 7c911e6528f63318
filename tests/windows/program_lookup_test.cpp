#include "platform/windows/program_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "platform/windows/win32.h"
#include "support/test_support.h"
#include "windows/powershell.h"
#include "windows/support.h"

namespace hostlark::platform {
namespace {

namespace fs = std::filesystem;
using hostlark::testing::helper;
using hostlark::testing::ScopedEnv;
using hostlark::testing::ScopedWorkingDirectory;
using hostlark::testing::TempDir;

const std::vector<fs::path> POWERSHELL_FOLDERS{"WindowsPowerShell\\v1.0"};

fs::path system_folder() {
    wchar_t buffer[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
    return fs::path(std::wstring(buffer, length));
}

// A copy of a helper program, removed again when the test leaves.
class Planted {
  public:
    explicit Planted(fs::path path) : path_(std::move(path)) {
        fs::copy_file(helper("hostlark_child"), path_, fs::copy_options::overwrite_existing);
    }
    ~Planted() {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    Planted(const Planted&) = delete;
    Planted& operator=(const Planted&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// The updater's powershell planted in the working directory, beside the program and on a
// relative PATH entry is never the one found: with the system's own out of the way (under
// wine) there is none at all.
TEST(FindProgram, NeverTheWorkingDirectoryNorTheProgramsFolder) {
    TempDir dir;
    Planted in_cwd(dir / "powershell.exe");
    Planted beside_program(helper("hostlark_child").parent_path() / "powershell.exe");
    ScopedWorkingDirectory cwd(dir.path());
    ScopedEnv path("PATH", std::string(".;") + std::getenv("PATH"));
    {
        hostlark::testing::HiddenSystemPowerShell hidden;
        if (hidden.hidden()) {
            const auto found = find_program("powershell", POWERSHELL_FOLDERS);
            EXPECT_FALSE(found) << path_to_utf8(*found);
        }
    }
    // With the system's own in place, that one.
    if (fs::exists(hostlark::testing::system_powershell())) {
        EXPECT_EQ(find_program("powershell", POWERSHELL_FOLDERS),
                  hostlark::testing::system_powershell());
    }
    EXPECT_FALSE(find_program("hostlark-no-such-program", POWERSHELL_FOLDERS));
}

// The same folder named absolutely on PATH is an ordinary place to look, after the system's.
TEST(FindProgram, AbsolutePathEntriesAfterTheSystemFolders) {
    TempDir dir;
    Planted planted(dir / "hostlark-planted.exe");
    EXPECT_FALSE(find_program("hostlark-planted"));
    ScopedEnv path("PATH",
                   "relative\\bin;;\"" + path_to_utf8(dir.path()) + "\";" + std::getenv("PATH"));
    const auto found = find_program("hostlark-planted");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, planted.path());
    EXPECT_EQ(find_program("hostlark-planted.exe"), planted.path());
    // A program of the system folder wins over a copy of the same name on PATH.
    Planted shadow(dir / "cmd.exe");
    EXPECT_EQ(find_program("cmd"), system_folder() / "cmd.exe");
}

// powershell.exe lives in a folder of its own inside the system folder; it is found there,
// before any copy on PATH, and only by a lookup that asks for that folder.
TEST(FindProgram, TheSystemsPowerShellFolder) {
    const fs::path& system = hostlark::testing::system_powershell();
    if (!fs::exists(system)) GTEST_SKIP() << "no PowerShell at " << path_to_utf8(system);
    TempDir dir;
    Planted on_path(dir / "powershell.exe");
    ScopedEnv path("PATH", path_to_utf8(dir.path()) + ";" + std::getenv("PATH"));
    EXPECT_EQ(find_program("powershell", POWERSHELL_FOLDERS), system);
    EXPECT_EQ(find_program("powershell"), on_path.path());
}

}  // namespace
}  // namespace hostlark::platform
