#include "update/update_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/printers.h"
#include "support/release_server.h"
#include "support/unwritable.h"
#include "update/asset.h"
#include "update/sha256.h"
#include "update/zip_writer.h"

namespace hostlark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Packing;

const std::string OLD_PROGRAM = "#!/bin/sh\necho 0.1.8\n";
const std::string NEW_PROGRAM = "#!/bin/sh\necho 0.2.0\n" + std::string(10000, '#') + "\n";

// A release of 0.2.0 as the server publishes it, with its parts open to change per case.
struct Publication {
    std::string tag = "v0.2.0";
    std::vector<testing::ZipItem> archive{{"README", "notes"}, {"bin/hostlark", NEW_PROGRAM}};
    // The notes' checksum line; "{digest}" becomes the archive's digest.
    std::string checksum_line = "{digest}  " + std::string(ASSET_NAME);
    std::string download_path = "/download/v0.2.0/" + std::string(ASSET_NAME);
    json download_answer = {{"file", "asset.zip"}};
};

struct UpdateRunTest : ::testing::Test {
    testing::ReleaseServer server;
    testing::TempDir dir;
    fs::path app_dir = dir / "app";
    fs::path tmp_dir = dir / "tmp";
    fs::path executable = app_dir / "hostlark";
    testing::ScopedEnv tmpdir{"TMPDIR", tmp_dir.string()};
    std::pair<UiSender, UiReceiver> channel = Channel<UiMessage>::make();
    UpdateSetup setup{{server.base(), server.ca_file()}, [this] { return Result(executable); }};

    void SetUp() override {
        fs::create_directories(app_dir);
        fs::create_directories(tmp_dir);
        testing::write_file(executable, OLD_PROGRAM);
        fs::permissions(executable, fs::perms(0755));
    }

    void publish(const Publication& p) {
        testing::write_zip(server.dir() / "asset.zip", p.archive);
        auto digest = sha256_file_hex(server.dir() / "asset.zip");
        ASSERT_TRUE(digest.ok());
        std::string line = p.checksum_line;
        if (auto at = line.find("{digest}"); at != std::string::npos) line.replace(at, 8, *digest);
        json release = {
            {"tag_name", p.tag},
            {"body", "What changed.\r\n\r\n" + line + "\r\n"},
            {"assets",
             {{{"name", "hostlark-windows-x86_64.zip"}, {"browser_download_url", "https://x/w"}},
              {{"name", ASSET_NAME}, {"browser_download_url", server.base() + p.download_path}}}}};
        server.route(RELEASE_PATH, {{"body", release.dump()}});
        server.route(p.download_path, p.download_answer);
    }

    std::vector<std::string> states() {
        std::vector<std::string> seen;
        while (auto m = channel.second.try_recv()) {
            auto* update = std::get_if<msg::Update>(&*m);
            seen.push_back(update ? describe(update->state) : "<other message>");
        }
        return seen;
    }

    std::vector<fs::path> work_dirs() const {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(tmp_dir))
            found.push_back(e.path());
        return found;
    }

    // The executable's directory holds the executable and nothing else.
    void expect_app_dir_holds(const std::string& program) {
        EXPECT_EQ(testing::read_file(executable), program);
        std::vector<fs::path> entries;
        for (const auto& e : fs::directory_iterator(app_dir))
            entries.push_back(e.path());
        EXPECT_EQ(entries, std::vector<fs::path>{executable});
    }
};

TEST_F(UpdateRunTest, ASuccessfulRunReplacesTheExecutable) {
    publish({});
    setup.running->store(true);
    run_update(channel.first, "0.2.0", setup);

    EXPECT_EQ(states(), (std::vector<std::string>{"Checking", "Downloading 0.2.0",
                                                  "Installing 0.2.0", "Done 0.2.0"}));
    expect_app_dir_holds(NEW_PROGRAM);
    EXPECT_EQ(fs::status(executable).permissions(), fs::perms(0755));
    EXPECT_FALSE(setup.running->load());

    // The work directory is a fresh one of the user's own, named after the version.
    const auto dirs = work_dirs();
    ASSERT_EQ(dirs.size(), 1u);
    const std::string name = dirs[0].filename().string();
    EXPECT_EQ(name.rfind("hostlark-update-0.2.0-", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("hostlark-update-0.2.0-").size() + 6) << name;
    EXPECT_EQ(fs::status(dirs[0]).permissions(), fs::perms::owner_all);
    EXPECT_TRUE(fs::exists(dirs[0] / ASSET_NAME));
    EXPECT_EQ(testing::read_file(dirs[0] / "hostlark"), NEW_PROGRAM);

    EXPECT_EQ(server.requests(),
              (std::vector<testing::ReleaseServer::Request>{
                  {RELEASE_PATH, "hostlark-update"},
                  {"/download/v0.2.0/" + std::string(ASSET_NAME), "hostlark-update"}}));
}

TEST_F(UpdateRunTest, EveryRunGetsADirectoryOfItsOwn) {
    publish({});
    // Someone else's directory with the old predictable name changes nothing.
    fs::create_directories(tmp_dir / "hostlark-update-0.2.0");
    testing::write_file(tmp_dir / "hostlark-update-0.2.0" / ASSET_NAME, "prepared");
    run_update(channel.first, "0.2.0", setup);
    run_update(channel.first, "0.2.0", setup);
    EXPECT_EQ(states().back(), "Done 0.2.0");
    EXPECT_EQ(work_dirs().size(), 3u);
    EXPECT_EQ(testing::read_file(tmp_dir / "hostlark-update-0.2.0" / ASSET_NAME), "prepared");
    expect_app_dir_holds(NEW_PROGRAM);
}

TEST_F(UpdateRunTest, FailuresEndTheRunAndLeaveTheExecutable) {
    struct Case {
        const char* name;
        std::function<void(Publication&)> change;
        std::vector<std::string> states;
    };
    const std::vector<std::string> fetched{"Checking", "Downloading 0.2.0"};
    auto then = [](std::vector<std::string> head, std::vector<std::string> tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    for (const auto& c : std::vector<Case>{
             {"no checksum in the notes",
              [](Publication& p) { p.checksum_line = "Built on Debian 12."; },
              {"Checking", "Failed: checksum missing"}},
             {"checksum line names another file",
              [](Publication& p) { p.checksum_line = "{digest}  hostlark-macos-arm64.zip"; },
              {"Checking", "Failed: checksum missing"}},
             {"wrong digest",
              [](Publication& p) {
                  p.checksum_line = std::string(64, '0') + " " + std::string(ASSET_NAME);
              },
              then(fetched, {"Failed: checksum mismatch"})},
             {"a word instead of the digest",
              [](Publication& p) { p.checksum_line = "Download " + std::string(ASSET_NAME); },
              then(fetched, {"Failed: checksum mismatch"})},
             {"tag moved on",
              [](Publication& p) { p.tag = "v0.2.1"; },
              {"Checking", "Failed: could not find release asset"}},
             {"asset gone",
              [](Publication& p) {
                  p.download_answer = {{"status", 404}};
              },
              then(fetched, {"Failed: download failed: The requested URL returned error: 404"})},
             {"too many redirects",
              [](Publication& p) {
                  p.download_answer = {
                      {"redirect", "/hop/6/download/v0.2.0/" + std::string(ASSET_NAME)}};
              },
              then(fetched, {"Failed: download failed: Maximum (5) redirects followed"})},
             {"no executable in the archive",
              [](Publication& p) {
                  p.archive = {{"bin/hostlark.sh", NEW_PROGRAM}};
              },
              then(fetched, {"Installing 0.2.0",
                             "Failed: extract failed: hostlark not found in "
                             "archive"})},
             {"encrypted executable",
              [](Publication& p) {
                  p.archive = {{"hostlark", NEW_PROGRAM, Packing::Encrypted}};
              },
              then(fetched, {"Installing 0.2.0", "Failed: extract failed: No password provided"})},
         }) {
        SCOPED_TRACE(c.name);
        Publication p;
        c.change(p);
        publish(p);
        setup.running->store(true);
        const std::size_t asked_before = server.requests().size();
        run_update(channel.first, "0.2.0", setup);
        const auto seen = states();
        EXPECT_EQ(seen, c.states);
        EXPECT_FALSE(setup.running->load());
        expect_app_dir_holds(OLD_PROGRAM);
        // Only a run that said it was downloading asked for the archive.
        const bool downloading =
            std::find(seen.begin(), seen.end(), "Downloading 0.2.0") != seen.end();
        EXPECT_EQ(server.requests().size() > asked_before + 1, downloading);
    }
}

TEST_F(UpdateRunTest, AnUppercaseDigestDoesNotMatch) {
    publish({});
    auto digest = sha256_file_hex(server.dir() / "asset.zip");
    ASSERT_TRUE(digest.ok());
    std::string upper = *digest;
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    ASSERT_NE(upper, *digest);
    Publication p;
    p.checksum_line = upper + "  " + std::string(ASSET_NAME);
    publish(p);
    run_update(channel.first, "0.2.0", setup);
    EXPECT_EQ(states().back(), "Failed: checksum mismatch");
    expect_app_dir_holds(OLD_PROGRAM);
}

TEST_F(UpdateRunTest, TheExecutableMustBeKnownFirst) {
    publish({});
    struct Case {
        const char* name;
        std::function<Result<fs::path>()> executable_path;
        std::string state;
    };
    for (const auto& c : std::vector<Case>{
             {"unknown", [] { return Result<fs::path>(Error{"No such file or directory"}); },
              "Failed: cannot find executable: No such file or directory"},
             {"no directory", [] { return Result<fs::path>(fs::path("hostlark")); },
              "Failed: cannot find executable directory"},
         }) {
        setup.executable_path = c.executable_path;
        run_update(channel.first, "0.2.0", setup);
        EXPECT_EQ(states(), std::vector<std::string>{c.state}) << c.name;
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdateRunTest, AnUnwritableExecutableDirectoryKeepsTheOldExecutable) {
    publish({});
    testing::Unwritable guard(app_dir);
    if (!guard.holds()) GTEST_SKIP() << "cannot make a directory unwritable here";
    run_update(channel.first, "0.2.0", setup);
    const auto seen = states();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2], "Installing 0.2.0");
    EXPECT_TRUE(seen[3] == "Failed: install failed: Permission denied" ||
                seen[3] == "Failed: install failed: Operation not permitted")
        << seen[3];
    expect_app_dir_holds(OLD_PROGRAM);
}

// One run at a time: the flag refuses a second start until the run has cleared it, which it
// does before its last message, so whoever sees that message may start the next run.
TEST_F(UpdateRunTest, OnlyOneRunAtATime) {
    Publication p;
    p.download_answer = {{"hold", true}, {"file", "asset.zip"}};
    publish(p);
    ASSERT_TRUE(start_update_thread(channel.first, "0.2.0", setup));
    server.wait_for_requests(2);  // the first run now waits for its download
    EXPECT_TRUE(setup.running->load());
    EXPECT_FALSE(start_update_thread(channel.first, "0.2.0", setup));

    server.release_held();
    std::vector<std::string> seen;
    auto ended = [&] {
        return !seen.empty() &&
               (seen.back().starts_with("Done") || seen.back().starts_with("Failed"));
    };
    while (!ended()) {
        auto more = states();
        seen.insert(seen.end(), more.begin(), more.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Checking", "Downloading 0.2.0", "Installing 0.2.0",
                                              "Done 0.2.0"}));
    EXPECT_FALSE(setup.running->load());
    EXPECT_EQ(server.requests().size(), 2u);  // the refused start asked nothing
    expect_app_dir_holds(NEW_PROGRAM);
}

}  // namespace
}  // namespace hostlark
