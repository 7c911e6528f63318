// Another program holding a data file open, as a spreadsheet or an indexer does: saves and
// appends wait for it for a while, and a replace that failed half way loses nothing.

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "monitor/uptime_log.h"
#include "platform/files.h"
#include "platform/windows/file_retry.h"
#include "support/test_support.h"

namespace hostlark {
namespace {

namespace fs = std::filesystem;
using platform::windows::finish_failed_replace;
using platform::windows::is_busy_error;
using platform::windows::replace_left_only_the_replacement;
using platform::windows::retry_while_busy;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Opens `path` the way a spreadsheet does: others may read it, nothing more.
class HeldOpen {
  public:
    explicit HeldOpen(const fs::path& path)
        : handle_(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    ~HeldOpen() { release(); }
    bool holds() const { return handle_ != INVALID_HANDLE_VALUE; }
    void release() {
        if (holds()) ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

  private:
    HANDLE handle_;
};

bool wait_for(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        ::Sleep(5);
    }
    return true;
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

bool has_temporary(const fs::path& dir) {
    for (const auto& name : names_in(dir))
        if (name.find(".tmp-") != std::string::npos) return true;
    return false;
}

TEST(BusyFiles, ErrorsThatPassOnceTheOtherProgramLetsGo) {
    struct Case {
        DWORD code;
        bool busy;
        bool only_the_replacement_left;
    };
    const std::vector<Case> cases{
        {ERROR_SHARING_VIOLATION, true, false},
        {ERROR_LOCK_VIOLATION, true, false},
        {ERROR_ACCESS_DENIED, true, false},
        {ERROR_UNABLE_TO_REMOVE_REPLACED, true, false},  // 1175: both files as they were
        {ERROR_USER_MAPPED_FILE, true, false},
        {ERROR_UNABLE_TO_MOVE_REPLACEMENT, false, true},    // 1176: the old file is gone
        {ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, false, true},  // 1177: renamed away
        {ERROR_FILE_NOT_FOUND, false, false},
        {ERROR_PATH_NOT_FOUND, false, false},
        {ERROR_DISK_FULL, false, false},
        {ERROR_SUCCESS, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_busy_error(c.code), c.busy) << c.code;
        EXPECT_EQ(replace_left_only_the_replacement(c.code), c.only_the_replacement_left) << c.code;
    }
}

TEST(BusyFiles, RetriesOnlyBusyErrorsAndOnlyWhilePatient) {
    std::vector<DWORD> answers;
    auto attempt_answering = [&](std::vector<DWORD> script) {
        answers.clear();
        return [&answers, script]() -> DWORD {
            const DWORD code = script[std::min(answers.size(), script.size() - 1)];
            answers.push_back(code);
            return code;
        };
    };
    using std::chrono::milliseconds;
    EXPECT_EQ(retry_while_busy(
                  milliseconds(2000),
                  attempt_answering({ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED, ERROR_SUCCESS})),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(answers.size(), 3u);
    EXPECT_EQ(retry_while_busy(milliseconds(2000),
                               attempt_answering({ERROR_SHARING_VIOLATION, ERROR_DISK_FULL})),
              DWORD(ERROR_DISK_FULL));
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_EQ(retry_while_busy(milliseconds(0), attempt_answering({ERROR_SHARING_VIOLATION})),
              DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(answers.size(), 1u) << "no patience, one try";
    // Busy to the end: tries until the patience is spent, then says why.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(retry_while_busy(milliseconds(300), attempt_answering({ERROR_SHARING_VIOLATION})),
              DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(300));
    EXPECT_GT(answers.size(), 2u);
}

// After ReplaceFileW moved the old file away and failed to move the new one in, the new
// content sits only in the temporary file: it goes into place, never into the bin.
TEST(BusyFiles, AReplaceThatLeftOnlyTheReplacementIsFinished) {
    struct Case {
        DWORD code;
        bool target_left;  // 1177 leaves the old file under another name; no target either way
        DWORD result;
        std::string target_after;
    };
    const std::vector<Case> cases{
        {ERROR_UNABLE_TO_MOVE_REPLACEMENT, false, ERROR_SUCCESS, "new"},
        {ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, false, ERROR_SUCCESS, "new"},
        {ERROR_UNABLE_TO_MOVE_REPLACEMENT, true, ERROR_SUCCESS, "new"},
        {ERROR_SHARING_VIOLATION, true, ERROR_SHARING_VIOLATION, "old"},
        {ERROR_ACCESS_DENIED, true, ERROR_ACCESS_DENIED, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        TempDir dir;
        const fs::path target = dir / "moxlet.json";
        const fs::path replacement = dir / "moxlet.json.tmp-a1B2c3";
        write_file(replacement, "new");
        if (c.target_left) write_file(target, "old");
        EXPECT_EQ(finish_failed_replace(c.code, replacement, target, std::chrono::seconds(2)),
                  c.result);
        EXPECT_EQ(read_file(target), c.target_after);
        EXPECT_EQ(fs::exists(replacement), c.result != ERROR_SUCCESS);
    }

    // The target cannot be written at all: the only copy stays where it is.
    TempDir dir;
    fs::create_directory(dir / "moxlet.json");
    write_file(dir / "moxlet.json.tmp-a1B2c3", "new");
    EXPECT_NE(
        finish_failed_replace(ERROR_UNABLE_TO_MOVE_REPLACEMENT, dir / "moxlet.json.tmp-a1B2c3",
                              dir / "moxlet.json", std::chrono::milliseconds(0)),
        DWORD(ERROR_SUCCESS));
    EXPECT_EQ(read_file(dir / "moxlet.json.tmp-a1B2c3"), "new");
}

// Saves and appends meet the held file, wait, and go through once it is closed.
TEST(BusyFiles, WritesWaitForAHeldFileAndFailCleanlyWithoutPatience) {
    struct Case {
        const char* what;
        std::function<platform::Result<void>(const fs::path&, std::chrono::milliseconds)> write;
        std::string after;
    };
    const std::vector<Case> cases{
        {"save",
         [](const fs::path& p, std::chrono::milliseconds patience) {
             return platform::write_file_atomically(p, "new", patience);
         },
         "new"},
        {"append",
         [](const fs::path& p, std::chrono::milliseconds patience) {
             return platform::append_line(p, "row\n", {}, patience);
         },
         "old\nrow\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path target = dir / "hosts.csv";
        write_file(target, "old\n");
        HeldOpen held(target);
        ASSERT_TRUE(held.holds());

        auto refused = c.write(target, std::chrono::milliseconds(0));
        ASSERT_FALSE(refused);
        EXPECT_FALSE(refused.error().text.empty());
        EXPECT_FALSE(has_temporary(dir.path())) << "a temporary file was left";
        EXPECT_EQ(read_file(target), "old\n");

        platform::Result<void> written = platform::fail("not run");
        std::thread writer([&] { written = c.write(target, platform::BUSY_FILE_PATIENCE); });
        // The save is at its replace once its temporary file is there; the append gives no
        // sign. Either way the file stays held a while longer, so the write meets it.
        if (c.after == "new") {
            EXPECT_TRUE(wait_for([&] { return has_temporary(dir.path()); }));
        }
        ::Sleep(200);
        held.release();
        writer.join();
        EXPECT_TRUE(written) << (written ? "" : written.error().text);
        EXPECT_EQ(read_file(target), c.after);
        EXPECT_FALSE(has_temporary(dir.path()));
    }
}

// A row the held log did not take waits for the next append and is not lost.
TEST(BusyFiles, AHeldLogKeepsItsRowsForTheNextAppend) {
    TempDir dir;
    const fs::path log = dir / "uptime-log.csv";
    write_file(log, "Timestamp,Host,Status,LatencyMs\n");
    LogBacklog backlog;
    {
        HeldOpen held(log);
        ASSERT_TRUE(held.holds());
        append_row(log, backlog, "2025-03-07 14:05:09", "a", true, 14);
        append_row(log, backlog, "2025-03-07 14:05:10", "b", false, 0);
    }
    ASSERT_TRUE(backlog.failure);
    EXPECT_EQ(backlog.failure->rfind("uptime-log.csv: ", 0), 0u) << *backlog.failure;
    EXPECT_EQ(read_file(log), "Timestamp,Host,Status,LatencyMs\n");

    append_row(log, backlog, "2025-03-07 14:05:11", "c", true, 3);
    EXPECT_EQ(backlog.failure, std::nullopt);
    EXPECT_EQ(read_file(log),
              "Timestamp,Host,Status,LatencyMs\n2025-03-07 14:05:09,a,UP,14\n"
              "2025-03-07 14:05:10,b,DOWN,\n2025-03-07 14:05:11,c,UP,3\n");
}

// Another program may empty the log: its header comes back before the next row.
TEST(BusyFiles, AnAppendToAnEmptyFileWritesItsFirstLineFirst) {
    TempDir dir;
    write_file(dir / "empty.csv", "");
    ASSERT_TRUE(platform::append_line(dir / "empty.csv", "row\n", "header\n"));
    ASSERT_TRUE(platform::append_line(dir / "empty.csv", "row 2\n", "header\n"));
    EXPECT_EQ(read_file(dir / "empty.csv"), "header\nrow\nrow 2\n");
}

}  // namespace
}  // namespace hostlark
