/*
 * Runs the updater end to end against a test release server and a temporary directory tree, then
 * checks the reported states, the executable's bytes and what stays on disk. publish() writes an
 * archive and sets the server's routes; a run sends its states through channel.first, and states()
 * drains them from channel.second. The fixture's setup carries what a run and its caller share:
 * the running flag, the stop flag, the limits and the function that finds the executable. States
 * have to be read between runs, or those of two runs come back in one list.
 */
#include "update/update_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/sha256.h"
#include "support/printers.h"
#include "support/release_server.h"
#include "support/unwritable.h"
#include "support/zip_writer.h"
#include "update/asset.h"
#include "update/executable_bytes.h"
#include "update/release_data.h"

namespace hostlark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Packing;

const std::string OLD_PROGRAM = "#!/bin/sh\necho 0.1.8\n";
// A run refuses a file that is not of the platform's executable kind, so the new program is built
// by native_program() and is not a script like OLD_PROGRAM.
const std::string NEW_PROGRAM = testing::native_program("0.2.0" + std::string(10000, '#'));

// A release of 0.2.0 as the server publishes it, with its parts open to change per case.
struct Publication {
    std::string tag = "v0.2.0";
    // The executable comes second and inside a folder, so a run has to find it by its file name,
    // not by its place in the archive.
    std::vector<testing::ZipItem> archive{{"README", "notes"}, {"bin/hostlark", NEW_PROGRAM}};
    // The notes' checksum line; "{digest}" becomes the archive's digest.
    std::string checksum_line = "{digest}  " + std::string(ASSET_NAME);
    // Used both as the server's route and as the end of the asset's address, so a case that
    // changes it moves the two together.
    std::string download_path = "/download/v0.2.0/" + std::string(ASSET_NAME);
    // How the server answers at download_path: with the file publish() writes, or, in some cases,
    // with a status, a redirect or a reply held back.
    json download_answer = {{"file", "asset.zip"}};
    std::size_t padding = 0;  // bytes of a member of no meaning in the release data
};

// The order of the members matters, as they are initialised from top to bottom: the paths are
// built from dir, tmpdir from tmp_dir, and setup from server.
struct UpdateRunTest : ::testing::Test {
    testing::ReleaseServer server;
    testing::TempDir dir;
    fs::path app_dir = dir / "app";
    fs::path tmp_dir = dir / "tmp";
    fs::path executable = app_dir / "hostlark";
    // Points the run's temporary files at tmp_dir, where work_dirs() can list them apart from the
    // executable's directory.
    testing::ScopedEnv tmpdir{"TMPDIR", tmp_dir.string()};
    std::pair<UiSender, UiReceiver> channel = platform::Channel<UiMessage>::make();
    UpdateSetup setup{{server.base(), server.ca_file()},
                      [this] { return platform::Result<fs::path>(executable); }};

    UpdateRunTest() { setup.stop = platform::make_stop(); }

    void SetUp() override {
        fs::create_directories(app_dir);
        fs::create_directories(tmp_dir);
        testing::write_file(executable, OLD_PROGRAM);
        // Set outright because a new file's mode depends on the umask; the success test expects
        // exactly 0755 after the replacement.
        fs::permissions(executable, fs::perms(0755));
    }

    // The archive has to be written first, since its digest goes into the notes. A failed ASSERT
    // in here returns from publish() alone, and the calling test goes on.
    void publish(const Publication& p) {
        testing::write_zip(server.dir() / "asset.zip", p.archive);
        auto digest = platform::sha256_file_hex(server.dir() / "asset.zip");
        ASSERT_TRUE(digest.has_value());
        std::string line = p.checksum_line;
        // 8 is the length of "{digest}". The first placeholder alone is replaced, and a line
        // without one stays as it is, which lets a case give a digest of its own or none.
        if (auto at = line.find("{digest}"); at != std::string::npos) line.replace(at, 8, *digest);
        // The checksum line ends in CRLF, so a reader has to cope with the carriage return.
        // Another platform's asset stands first with an address of no use, so taking the first
        // asset instead of the one named ASSET_NAME would fail.
        json release = {
            {"tag_name", p.tag},
            {"body", "What changed.\r\n\r\n" + line + "\r\n"},
            {"assets",
             {{{"name", "hostlark-windows-x86_64.zip"}, {"browser_download_url", "https://x/w"}},
              {{"name", ASSET_NAME}, {"browser_download_url", server.base() + p.download_path}}}}};
        // With p.padding equal to MAX_RELEASE_DATA the body is past the limit, because the other
        // fields add their own bytes to it.
        if (p.padding > 0) release["pad"] = std::string(p.padding, 'x');
        server.route(RELEASE_PATH, {{"body", release.dump()}});
        server.route(p.download_path, p.download_answer);
    }

    // Takes what is waiting and does not block, so a second call returns newer states alone. That
    // is enough after run_update(), which works in the calling thread. A message of another kind
    // is kept as "<other message>", so that it spoils the comparison instead of vanishing.
    std::vector<std::string> states() {
        std::vector<std::string> seen;
        while (auto m = channel.second.try_recv()) {
            auto* update = std::get_if<msg::Update>(&*m);
            seen.push_back(update ? describe(update->state) : "<other message>");
        }
        return seen;
    }

    // The states a run in its own thread sends, up to its last.
    std::vector<std::string> states_until_the_run_ends() {
        // 60 seconds is less than the download's two-minute time-out, so a run that ignores the
        // stop flag fails here and is not rescued by the time-out.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::vector<std::string> seen;
        for (;;) {
            auto more = states();
            seen.insert(seen.end(), more.begin(), more.end());
            // Looked at before the deadline, so a run whose last state has just arrived still
            // counts as ended. An empty list is ruled out first because back() needs an element.
            if (!seen.empty() &&
                (seen.back().starts_with("Done") || seen.back().starts_with("Failed")))
                return seen;
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the run never ended; its states: "
                              << ::testing::PrintToString(seen);
                return seen;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Lists whatever lies directly in tmp_dir, files as well as directories. The order of
    // directory_iterator is unspecified, so comparing more than one entry would need a sort.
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
        // Compares the whole listing, so a backup or a half-written file left beside the
        // executable fails the test too.
        EXPECT_EQ(entries, std::vector<fs::path>{executable});
    }
};

TEST_F(UpdateRunTest, ASuccessfulRunReplacesTheExecutable) {
    publish({});
    // run_update() is called directly here, so the test sets the flag itself; the check for false
    // below then shows that the run cleared it.
    setup.running->store(true);
    run_update(channel.first, "0.2.0", setup);

    EXPECT_EQ(states(), (std::vector<std::string>{"Checking", "Downloading 0.2.0",
                                                  "Installing 0.2.0", "Done 0.2.0"}));
    expect_app_dir_holds(NEW_PROGRAM);
    EXPECT_EQ(fs::status(executable).permissions(), fs::perms(0755));
    EXPECT_FALSE(setup.running->load());
    // The executable's place holds its own copy: neither the archive nor the extracted file
    // is left in the temporary directory.
    EXPECT_TRUE(work_dirs().empty());

    // Exactly two requests in this order: the release data, then the archive. A repeated request
    // or one for another asset would show here.
    EXPECT_EQ(server.requests(),
              (std::vector<testing::ReleaseServer::Request>{
                  {RELEASE_PATH, "hostlark-update"},
                  {"/download/v0.2.0/" + std::string(ASSET_NAME), "hostlark-update"}}));
}

// Notes and addresses as releases write them: only the checksum line counts, and the archive
// is named after the asset whatever the address ends with.
TEST_F(UpdateRunTest, PublicationsThatInstall) {
    const std::string asset(ASSET_NAME);
    struct Case {
        const char* name;
        std::function<void(Publication&)> change;
    };
    for (const auto& c : std::vector<Case>{
             {"a prose line naming the asset first",
              [&](Publication& p) {
                  // The first line names the asset but has no digest in front of it, so the search
                  // has to go on to the next line.
                  p.checksum_line = "Download " + asset + " below.\n{digest}  " + asset;
              }},
             {"the signature's checksum line first",
              [&](Publication& p) {
                  // The 64 letters are a well-formed digest, but the name after them goes on with
                  // ".sig". Matching the start of the name would take this line and end in a
                  // mismatch. The "*" in the second line is the mark sha256sum writes for binary
                  // mode.
                  p.checksum_line =
                      std::string(64, 'e') + "  " + asset + ".sig\n{digest} *" + asset;
              }},
             {"an address ending in a slash",
              [](Publication& p) { p.download_path = "/download/v0.2.0/"; }},
             {"an address with a query",
              [](Publication& p) { p.download_path = "/download?asset=a/b&sig=c%2Fd"; }},
         }) {
        SCOPED_TRACE(c.name);
        // The pass before left NEW_PROGRAM here; without this reset a pass that installs nothing
        // could still find the right bytes.
        testing::write_file(executable, OLD_PROGRAM);
        Publication p;
        c.change(p);
        publish(p);
        run_update(channel.first, "0.2.0", setup);
        EXPECT_EQ(states(), (std::vector<std::string>{"Checking", "Downloading 0.2.0",
                                                      "Installing 0.2.0", "Done 0.2.0"}));
        expect_app_dir_holds(NEW_PROGRAM);
        EXPECT_TRUE(work_dirs().empty());
    }
}

TEST_F(UpdateRunTest, EveryRunGetsADirectoryOfItsOwn) {
    publish({});
    // Someone else's directory with the old predictable name changes nothing.
    fs::create_directories(tmp_dir / "hostlark-update-0.2.0");
    // The file has the very name a download gets, so a run that used this directory would
    // overwrite or remove it.
    testing::write_file(tmp_dir / "hostlark-update-0.2.0" / ASSET_NAME, "prepared");
    run_update(channel.first, "0.2.0", setup);
    run_update(channel.first, "0.2.0", setup);
    // The list holds the states of both runs; its last entry belongs to the second.
    EXPECT_EQ(states().back(), "Done 0.2.0");
    EXPECT_EQ(work_dirs(), std::vector<fs::path>{tmp_dir / "hostlark-update-0.2.0"});
    EXPECT_EQ(testing::read_file(tmp_dir / "hostlark-update-0.2.0" / ASSET_NAME), "prepared");
    expect_app_dir_holds(NEW_PROGRAM);
}

TEST_F(UpdateRunTest, FailuresEndTheRunAndLeaveTheExecutable) {
    struct Case {
        const char* name;
        std::function<void(Publication&)> change;
        std::vector<std::string> states;
    };
    // The states tell how far a run came: a missing checksum ends it before the download, a wrong
    // one after the download but before "Installing", and a bad archive after "Installing".
    const std::vector<std::string> fetched{"Checking", "Downloading 0.2.0"};
    // Takes both lists by value, so fetched stays unchanged for the next case.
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
                  // This is a valid checksum line, with a single space as separator, so the run
                  // does download and ends in a mismatch, not in a missing checksum.
                  p.checksum_line = std::string(64, '0') + " " + std::string(ASSET_NAME);
              },
              then(fetched, {"Failed: checksum mismatch"})},
             {"a prose line naming the asset, no checksum line",
              [](Publication& p) { p.checksum_line = "Download " + std::string(ASSET_NAME); },
              {"Checking", "Failed: checksum missing"}},
             {"release data past its limit",
              [](Publication& p) { p.padding = MAX_RELEASE_DATA; },
              {"Checking", "Failed: could not find release asset"}},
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
                  // "hostlark.sh" begins with the executable's name but is not it; the whole file
                  // name has to match.
                  p.archive = {{"bin/hostlark.sh", NEW_PROGRAM}};
              },
              then(fetched, {"Installing 0.2.0",
                             "Failed: extract failed: hostlark not found in "
                             "archive"})},
             {"a link named like the executable",
              [](Publication& p) {
                  // In a zip archive the content of a symbolic link is its target. The name is
                  // right here, and the entry is refused for its kind.
                  p.archive = {{"hostlark", "/bin/sh", Packing::Stored, testing::MODE_LINK}};
              },
              then(fetched, {"Installing 0.2.0",
                             "Failed: extract failed: hostlark in the archive is not a regular "
                             "file"})},
             {"an empty executable",
              [](Publication& p) {
                  p.archive = {{"hostlark", "", Packing::Stored}};
              },
              then(fetched, {"Installing 0.2.0",
                             "Failed: extract failed: hostlark in the archive is empty"})},
             {"a script instead of a program",
              [](Publication& p) {
                  p.archive = {{"hostlark", "#!/bin/sh\necho 0.2.0\n"}};
              },
              then(fetched,
                   {"Installing 0.2.0", "Failed: extract failed: hostlark in the archive is not " +
                                            std::string(native_executable_kind().description)})},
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
        // The server's list of requests grows over all cases, so the count before the run is
        // needed to see what this one asked for.
        const std::size_t asked_before = server.requests().size();
        run_update(channel.first, "0.2.0", setup);
        const auto seen = states();
        EXPECT_EQ(seen, c.states);
        EXPECT_FALSE(setup.running->load());
        expect_app_dir_holds(OLD_PROGRAM);
        EXPECT_TRUE(work_dirs().empty());  // nothing of a failed run stays
        // Only a run that said it was downloading asked for the archive.
        const bool downloading =
            std::find(seen.begin(), seen.end(), "Downloading 0.2.0") != seen.end();
        // One request is for the release data. Starting from 0, a run without a checksum ends at
        // 1, and 1 > 1 is false; one that meets the 404 adds 2, which is past the bound. Redirects
        // may add more, hence no exact count.
        EXPECT_EQ(server.requests().size() > asked_before + 1, downloading);
    }
}

TEST_F(UpdateRunTest, WhatIsTooLargeIsRefusedAndRemoved) {
    // Published once for all cases, so the measured size stays the archive's true size and the
    // limits can be set to the exact byte.
    const std::uint64_t archive_size = [&] {
        publish({});
        return fs::file_size(server.dir() / "asset.zip");
    }();
    struct Case {
        const char* name;
        UpdateLimits limits;
        std::string state;
    };
    // The limits are inclusive: a size equal to the limit installs, and a limit one byte lower
    // refuses. The first number is for the archive, the second for the extracted executable.
    for (const auto& c : std::vector<Case>{
             {"both at their limits", {archive_size, NEW_PROGRAM.size()}, "Done 0.2.0"},
             {"an archive past its limit",
              {archive_size - 1, NEW_PROGRAM.size()},
              "Failed: download failed: archive is larger than " +
                  std::to_string(archive_size - 1) + " bytes"},
             {"an executable past its limit",
              {archive_size, NEW_PROGRAM.size() - 1},
              "Failed: extract failed: hostlark in the archive is larger than " +
                  std::to_string(NEW_PROGRAM.size() - 1) + " bytes"},
         }) {
        SCOPED_TRACE(c.name);
        testing::write_file(executable, OLD_PROGRAM);
        setup.limits = c.limits;
        run_update(channel.first, "0.2.0", setup);
        EXPECT_EQ(states().back(), c.state);
        expect_app_dir_holds(c.state.starts_with("Done") ? NEW_PROGRAM : OLD_PROGRAM);
        EXPECT_TRUE(work_dirs().empty());
    }
}

// 10 MiB gives 80 MiB for the executable, eight times the program. Eight times 3 MiB is 24 MiB, so
// the floor of 32 MiB applies. The archive may be 1 MiB larger than the executable's limit.
TEST(UpdateLimits, AMultipleOfTheProgramWithAFloor) {
    constexpr std::uint64_t MiB = 1024 * 1024;
    struct Case {
        std::uint64_t program;
        UpdateLimits limits;
    };
    // In the last case eight times the program would not fit into 64 bits. The limit stays at
    // UINT64_MAX / 2, which leaves room to add the archive's 1 MiB without wrapping round.
    for (const auto& c : std::vector<Case>{
             {0, {33 * MiB, 32 * MiB}},
             {3 * MiB, {33 * MiB, 32 * MiB}},
             {10 * MiB, {81 * MiB, 80 * MiB}},
             {UINT64_MAX / 4, {UINT64_MAX / 2 + MiB, UINT64_MAX / 2}},
         }) {
        EXPECT_EQ(limits_for_program(c.program), c.limits) << c.program;
    }
}

TEST_F(UpdateRunTest, AnUppercaseDigestDoesNotMatch) {
    publish({});
    auto digest = platform::sha256_file_hex(server.dir() / "asset.zip");
    ASSERT_TRUE(digest.has_value());
    std::string upper = *digest;
    // toupper() is undefined for negative values other than EOF, hence the step through unsigned
    // char.
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // A digest made of decimal digits alone would be the same in capitals, and the test would then
    // prove nothing.
    ASSERT_NE(upper, *digest);
    Publication p;
    p.checksum_line = upper + "  " + std::string(ASSET_NAME);
    // Writes the same archive again with the new notes. The test relies on write_zip() giving the
    // same bytes both times; otherwise the mismatch could come from the archive and not from the
    // capitals.
    publish(p);
    run_update(channel.first, "0.2.0", setup);
    EXPECT_EQ(states().back(), "Failed: checksum mismatch");
    expect_app_dir_holds(OLD_PROGRAM);
}

TEST_F(UpdateRunTest, TheExecutableMustBeKnownFirst) {
    publish({});
    struct Case {
        const char* name;
        std::function<platform::Result<fs::path>()> executable_path;
        std::string state;
    };
    // A bare "hostlark" has an empty parent path, so there is no directory to install into. Each
    // case ends with a single state, before "Checking", and the server is never asked.
    for (const auto& c : std::vector<Case>{
             {"unknown",
              [] {
                  return platform::Result<fs::path>(platform::fail("No such file or directory"));
              },
              "Failed: cannot find executable: No such file or directory"},
             {"no directory", [] { return platform::Result<fs::path>(fs::path("hostlark")); },
              "Failed: cannot find executable directory"},
             // A new file there would be reported as installed and never started.
             {"gone from its directory",
              [this] { return platform::Result<fs::path>(app_dir / "gone"); },
              "Failed: cannot find executable: No such file or directory"},
         }) {
        setup.executable_path = c.executable_path;
        run_update(channel.first, "0.2.0", setup);
        EXPECT_EQ(states(), std::vector<std::string>{c.state}) << c.name;
    }
    EXPECT_TRUE(server.requests().empty());
    expect_app_dir_holds(OLD_PROGRAM);
}

TEST_F(UpdateRunTest, AnUnwritableExecutableDirectoryKeepsTheOldExecutable) {
    publish({});
    testing::Unwritable guard(app_dir);
    // Root may write whatever the mode bits say, so under such an account the failure cannot be
    // provoked.
    if (!guard.holds()) GTEST_SKIP() << "cannot make a directory unwritable here";
    run_update(channel.first, "0.2.0", setup);
    const auto seen = states();
    // Stops the test here when the count is wrong, because seen[2] and seen[3] are read next.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2], "Installing 0.2.0");
    // The system reports EACCES or EPERM depending on how the directory is kept from being
    // written; both texts are accepted. The download and the extraction go to tmp_dir, so the
    // trouble first shows at the install step.
    EXPECT_TRUE(seen[3] == "Failed: install failed: Permission denied" ||
                seen[3] == "Failed: install failed: Operation not permitted")
        << seen[3];
    expect_app_dir_holds(OLD_PROGRAM);
}

// One run at a time: the flag refuses a second start until the run has cleared it, which it
// does before its last message, so whoever sees that message may start the next run.
TEST_F(UpdateRunTest, OnlyOneRunAtATime) {
    Publication p;
    // The server holds the archive's reply until release_held(), which keeps the run in its
    // download while the test looks at it.
    p.download_answer = {{"hold", true}, {"file", "asset.zip"}};
    publish(p);
    ASSERT_TRUE(start_update_thread(channel.first, "0.2.0", setup));
    // The second request is the one for the archive, so from here on the work directory can be
    // checked without racing the run.
    server.wait_for_requests(2);  // the first run now waits for its download
    EXPECT_TRUE(setup.running->load());
    EXPECT_FALSE(start_update_thread(channel.first, "0.2.0", setup));

    // The download goes to a fresh directory of the user's own, named after the version, in
    // a file named after the asset.
    const auto dirs = work_dirs();
    ASSERT_EQ(dirs.size(), 1u);
    const std::string name = dirs[0].filename().string();
    // rfind() from position 0 can match at the start alone, which makes this a prefix test. Six
    // more characters follow the prefix.
    EXPECT_EQ(name.rfind("hostlark-update-0.2.0-", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("hostlark-update-0.2.0-").size() + 6) << name;
    // owner_all is 0700: no other user can enter the directory and swap the archive between its
    // check and its extraction.
    EXPECT_EQ(fs::status(dirs[0]).permissions(), fs::perms::owner_all);
    // The reply is still held, so the file is there before the download has finished.
    EXPECT_TRUE(fs::exists(dirs[0] / ASSET_NAME));

    server.release_held();
    const auto seen = states_until_the_run_ends();
    EXPECT_EQ(seen, (std::vector<std::string>{"Checking", "Downloading 0.2.0", "Installing 0.2.0",
                                              "Done 0.2.0"}));
    EXPECT_FALSE(setup.running->load());
    EXPECT_EQ(server.requests().size(), 2u);  // the refused start asked nothing
    expect_app_dir_holds(NEW_PROGRAM);
}

// Quitting sets the stop flag: a run waiting for its download gives it up at once and leaves
// nothing behind. The download's time-out is two minutes, so only the flag ends it in time.
TEST_F(UpdateRunTest, TheStopFlagEndsARunAndItsDirectoryGoes) {
    Publication p;
    p.download_answer = {{"hold", true}, {"file", "asset.zip"}};
    publish(p);
    ASSERT_TRUE(start_update_thread(channel.first, "0.2.0", setup));
    // Without this wait the stop could arrive before the download, and the expected states would
    // differ.
    server.wait_for_requests(2);
    setup.stop->request();
    EXPECT_EQ(
        states_until_the_run_ends(),
        (std::vector<std::string>{"Checking", "Downloading 0.2.0", "Failed: update stopped"}));
    EXPECT_FALSE(setup.running->load());
    // Checked right after the last state, so a run has to remove its directory before it sends
    // that state.
    EXPECT_TRUE(work_dirs().empty());
    expect_app_dir_holds(OLD_PROGRAM);
    // Released after the checks, so the reply cannot have been what ended the run.
    server.release_held();
}

}  // namespace
}  // namespace hostlark
