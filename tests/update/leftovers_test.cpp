#include "update/leftovers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "update/updater_script.h"

namespace hostlark {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempDir;
using testing::write_file;

// Every name below `dir`, sorted, folders marked with a trailing slash.
std::vector<std::string> tree(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        std::string name = fs::relative(entry.path(), dir).generic_string();
        if (entry.is_directory()) name += "/";
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What earlier updates leave: a `.old` copy, the temporary file of a killed install, the
// updater script, the handover note and work folders, among things that are not ours. What
// start-up removes depends on how long ago all that was written: work folders only once no
// run can still be using them, the script and the note only once the script has had its
// chance to run. The note is judged against the version that runs now.
TEST(TidyAfterUpdate, RemovesWhatNoRunNeedsAndTellsAnUpdateThatDidNotCome) {
    struct Case {
        const char* name;
        std::chrono::minutes later;  // how long after the update this start is
        bool handed_over;
        const char* running_version;
        std::optional<std::string> warning;
        std::vector<std::string> app_left, temp_left;
    };
    const std::vector<std::string> all_work = {"hostlark-update-0.1.0-Old111/",
                                               "hostlark-update-0.1.0-Old111/nested/",
                                               "hostlark-update-0.1.0-Old111/nested/keep",
                                               "hostlark-update-a-file",
                                               "hostlark-update-0.2.0-a1B2c3/",
                                               "hostlark-update-0.2.0-a1B2c3/hostlark",
                                               "hostlark-update-0.2.0-a1B2c3/hostlark.zip",
                                               "other-folder/",
                                               "other-folder/f"};
    const std::vector<std::string> idle_work_gone = {"hostlark-update-0.1.0-Old111/",
                                                     "hostlark-update-0.1.0-Old111/nested/",
                                                     "hostlark-update-0.1.0-Old111/nested/keep",
                                                     "hostlark-update-a-file",
                                                     "other-folder/",
                                                     "other-folder/f"};
    const std::string script = UPDATER_SCRIPT_NAME;
    const std::string marker = HANDOVER_MARKER_NAME;
    const std::vector<Case> cases{
        {"at once, before the script ran",
         0min,
         true,
         "0.1.0",
         std::nullopt,
         {"hostlark", marker, script},
         all_work},
        {"at once, the new version runs",
         0min,
         true,
         "0.2.0",
         std::nullopt,
         {"hostlark", script},
         all_work},
        {"minutes later, the old version runs",
         5min,
         true,
         "0.1.0",
         std::string(UPDATE_INCOMPLETE),
         {"hostlark"},
         all_work},
        {"minutes later, the new version runs",
         5min,
         true,
         "0.2.0",
         std::nullopt,
         {"hostlark"},
         all_work},
        {"hours later, the old version runs",
         120min,
         true,
         "0.1.0",
         std::string(UPDATE_INCOMPLETE),
         {"hostlark"},
         idle_work_gone},
        {"hours later, nothing was handed over",
         120min,
         false,
         "0.1.0",
         std::nullopt,
         {"hostlark"},
         idle_work_gone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir app;
        TempDir temp;
        const fs::path executable = app / "hostlark";
        write_file(executable, "the program");
        write_file(app / "hostlark.old", "the program before");
        write_file(app / "hostlark.tmp-Zz9aB1", "half a copy");
        write_file(app / script, "an updater script");
        if (c.handed_over) {
            ASSERT_TRUE(note_handover(executable, "0.2.0"));
        }
        fs::create_directories(temp / "hostlark-update-0.1.0-Old111" / "nested");
        write_file(temp / "hostlark-update-0.1.0-Old111" / "nested" / "keep", "x");
        write_file(temp / "hostlark-update-a-file", "not a folder");
        fs::create_directories(temp / "hostlark-update-0.2.0-a1B2c3");
        write_file(temp / "hostlark-update-0.2.0-a1B2c3" / "hostlark.zip", "archive");
        write_file(temp / "hostlark-update-0.2.0-a1B2c3" / "hostlark", "extracted");
        fs::create_directories(temp / "other-folder");
        write_file(temp / "other-folder" / "f", "x");

        const auto now = std::chrono::system_clock::now() + c.later;
        EXPECT_EQ(tidy_after_update(executable, temp.path(), c.running_version, now), c.warning);
        auto app_left = c.app_left;
        std::sort(app_left.begin(), app_left.end());
        EXPECT_EQ(tree(app.path()), app_left);
        auto temp_left = c.temp_left;
        std::sort(temp_left.begin(), temp_left.end());
        EXPECT_EQ(tree(temp.path()), temp_left);
        // Said once: the next start has nothing left to judge.
        EXPECT_EQ(tidy_after_update(executable, temp.path(), c.running_version, now), std::nullopt);
    }
}

}  // namespace
}  // namespace hostlark
