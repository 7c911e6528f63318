/*
 * Runs a real Alerter between two fakes: FakeRunner takes the place of running commands, and
 * Reports collects what the alerter hands to its sink. A test posts changes, waits until enough
 * calls or records have arrived, and then compares them. Both fakes are used from other threads
 * while the test goes on, so each guards its data with a mutex and hands out copies. They are
 * declared before the alerter so that they outlive it. Where a test must see everything, an inner
 * scope ends the alerter first.
 */
#include "alerts/alerter.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "alerts/alert_log.h"
#include "support/test_support.h"

namespace hostlark::alerts {
namespace {

using std::chrono::milliseconds;
using Env = std::map<std::string, std::string>;

// Far beyond what any step takes on a loaded machine; only a hang reaches it.
constexpr auto PATIENCE = std::chrono::seconds(30);

// A command runner that records its calls, can hold them until opened, and counts how many
// ran at once.
struct FakeRunner {
    struct Call {
        std::vector<std::string> command;
        Env env;
        milliseconds limit{0};
    };
    std::mutex mutex;
    std::condition_variable changed;
    // While this is false, calls stay inside the runner: already recorded and counted as running,
    // but not ended.
    bool open = true;
    int running = 0;
    int most_running = 0;
    std::vector<Call> calls;
    // What a call ends as, by its host.
    std::map<std::string, platform::Result<platform::CommandEnd>> answers;

    // The returned function keeps a pointer to this object, which therefore must neither move nor
    // go away before the alerter is gone.
    CommandRunner runner() {
        return [this](const std::vector<std::string>& command,
                      const platform::EnvironmentPairs& environment, milliseconds limit) {
            std::unique_lock lock(mutex);
            Env env(environment.begin(), environment.end());
            // The call is recorded and announced before it waits, so wait_for_calls can see a
            // command that is still being held.
            calls.push_back({command, env, limit});
            ++running;
            most_running = std::max(most_running, running);
            changed.notify_all();
            // Waiting gives up the mutex, so further calls can come in and be counted beside this
            // one. That is how most_running can rise above one.
            changed.wait(lock, [&] { return open; });
            --running;
            changed.notify_all();
            const auto answer = answers.find(env["HOSTLARK_HOST"]);
            // A host without an answer of its own gets a default CommandEnd, which the alerter
            // records as "exit 0".
            return answer != answers.end() ? answer->second
                                           : platform::Result<platform::CommandEnd>();
        };
    }
    void set_open(bool value) {
        std::lock_guard lock(mutex);
        open = value;
        changed.notify_all();
    }
    // Gives false once PATIENCE has passed, so a command that never starts fails the test instead
    // of hanging it.
    bool wait_for_calls(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, PATIENCE, [&] { return calls.size() >= count; });
    }
    std::vector<Call> taken() {
        std::lock_guard lock(mutex);
        return calls;
    }
};

// Everything the service reported, in order.
struct Reports {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Report> reports;

    ReportSink sink() {
        return [this](Report report) {
            std::lock_guard lock(mutex);
            reports.push_back(std::move(report));
            changed.notify_all();
        };
    }
    // An empty channel name selects the records of all channels. Reports that are not records,
    // such as terminal notices, are passed over.
    std::vector<AlertRecord> records(const std::string& channel = "") {
        std::lock_guard lock(mutex);
        std::vector<AlertRecord> out;
        for (const Report& report : reports)
            if (const auto* record = std::get_if<AlertRecord>(&report))
                if (channel.empty() || record->channel == channel) out.push_back(*record);
        return out;
    }
    std::vector<msg::TerminalNotice> notices() {
        std::lock_guard lock(mutex);
        std::vector<msg::TerminalNotice> out;
        for (const Report& report : reports)
            if (const auto* notice = std::get_if<msg::TerminalNotice>(&report))
                out.push_back(*notice);
        return out;
    }
    // Waits for at least `count` records of one channel. More may have come by the time it
    // returns, so tests that need an exact number check it afterwards.
    bool wait_for_records(const std::string& channel, std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, PATIENCE, [&] {
            std::size_t seen = 0;
            for (const Report& report : reports)
                if (const auto* record = std::get_if<AlertRecord>(&report))
                    seen += record->channel == channel;
            return seen >= count;
        });
    }
};

HostChange down(std::string host, std::string group = "") {
    HostChange c;
    c.host = host;
    c.display_name = host;
    // Each host in a group of its own unless told, so that nothing is grouped.
    c.group = group.empty() ? "group-" + host : group;
    c.state = "DOWN";
    c.previous_state = "UP";
    // The two times differ by five seconds so that a test can tell which of them a record carries.
    c.since = "2024-05-01 12:00:00";
    c.time = "2024-05-01 12:00:05";
    return c;
}

AlertSettings command_settings() {
    AlertSettings settings;
    settings.command = {"/usr/local/bin/page-me", "--urgent"};
    // Shows up twice in the tests: as the 7000 ms limit given to the runner and in the text "timed
    // out after 7 s".
    settings.timeout_s = 7;
    return settings;
}

AlerterParts fake_parts(FakeRunner& runner, std::chrono::steady_clock::duration window,
                        std::filesystem::path log_path = {}) {
    AlerterParts parts;
    parts.run_command = runner.runner();
    // The answer depends on the title, so a "sent" in a record proves that the title named the
    // host web1.
    parts.notify_desktop = [](const std::string& title, const std::string&) {
        return title.find("web1") != std::string::npos ? "sent" : "failed: exit 1";
    };
    parts.log_path = std::move(log_path);
    parts.group_window = window;
    return parts;
}

// Follows one change the whole way: the environment of the command, the terminal notice, the
// record of each channel and the file.
TEST(Alerter, AChangeIsRecordedAndDeliveredThroughEveryChannelThatIsOn) {
    testing::TempDir dir;
    FakeRunner runner;
    Reports reports;
    AlertSettings settings = command_settings();
    settings.bell = true;
    settings.desktop = true;
    {
        Alerter alerter(settings, fake_parts(runner, milliseconds(0), dir / "alerts.csv"),
                        reports.sink());
        HostChange change = down("web1", "lab");
        change.latency_ms = 120;
        alerter.post(change);
        // The command's record is the last of the four in the order checked below, so once it is
        // here the other channels have reported too.
        ASSERT_TRUE(reports.wait_for_records("command", 1));

        const auto calls = runner.taken();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].command, settings.command);
        EXPECT_EQ(calls[0].limit, milliseconds(7000));
        EXPECT_EQ(calls[0].env.at("HOSTLARK_HOST"), "web1");
        EXPECT_EQ(calls[0].env.at("HOSTLARK_GROUP"), "lab");
        EXPECT_EQ(calls[0].env.at("HOSTLARK_STATE"), "DOWN");
        EXPECT_EQ(calls[0].env.at("HOSTLARK_PREVIOUS_STATE"), "UP");
        EXPECT_EQ(calls[0].env.at("HOSTLARK_LATENCY_MS"), "120");
        EXPECT_EQ(calls[0].env.at("HOSTLARK_COUNT"), "1");

        const auto notices = reports.notices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].title, "web1 is DOWN");
    }
    // The alerter has been destroyed by now, so neither the reports nor the file can still grow
    // while they are compared.
    const auto records = reports.records();
    std::vector<std::string> seen;
    for (const AlertRecord& record : records) {
        seen.push_back(record.channel + ":" + record.result);
        EXPECT_EQ(record.host, "web1");
        EXPECT_EQ(record.from, "UP");
        EXPECT_EQ(record.to, "DOWN");
    }
    // The change itself first, at its own time; the channels after it.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].time, "2024-05-01 12:00:05");
    // The state record carries the latency as its result, 120 becoming "120 ms"; the other three
    // say how their delivery ended.
    EXPECT_EQ(seen, (std::vector<std::string>{"state:120 ms", "terminal:sent", "desktop:sent",
                                              "command:exit 0"}));
    // Every record reached the file, in the order reported.
    EXPECT_EQ(read_recent_alerts(dir / "alerts.csv", 100).value(), records);
}

// Where a desktop notice only flashes a window, the bell comes with it though the bell is off;
// elsewhere the desktop notice alone rings nothing.
TEST(Alerter, ADesktopNoticeThatOnlyFlashesRingsTheBellToo) {
    for (const bool rings : {false, true}) {
        FakeRunner runner;
        Reports reports;
        AlertSettings settings;
        settings.desktop = true;
        {
            AlerterParts parts = fake_parts(runner, milliseconds(0));
            parts.desktop_rings_bell = rings;
            Alerter alerter(settings, std::move(parts), reports.sink());
            alerter.post(down("web1"));
            ASSERT_TRUE(reports.wait_for_records("desktop", 1));
        }
        // Checked after the alerter has stopped: a notice that came late would still be counted in
        // the case that expects none.
        EXPECT_EQ(reports.notices().size(), rings ? 1u : 0u) << rings;
    }
}

TEST(Alerter, ChangesOfOneGroupWithinTheWindowRunTheCommandOnce) {
    FakeRunner runner;
    Reports reports;
    // The window has to be long enough for four posts in a row to fall into it, yet short enough
    // for the test to wait out.
    Alerter alerter(command_settings(), fake_parts(runner, std::chrono::seconds(1)),
                    reports.sink());
    for (const char* host : {"a", "b", "c", "d"})
        alerter.post(down(host, "lab"));
    ASSERT_TRUE(reports.wait_for_records("command", 1));
    const auto calls = runner.taken();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].env.at("HOSTLARK_COUNT"), "4");
    EXPECT_EQ(calls[0].env.at("HOSTLARK_HOST"), "a\nb\nc\nd");
    // Only the command is grouped. Each change still gets a state record of its own.
    EXPECT_EQ(reports.records("state").size(), 4u);
    const auto command = reports.records("command");
    EXPECT_EQ(command[0].host, "4 hosts in group lab");
    EXPECT_EQ(command[0].result, "exit 0");
}

TEST(Alerter, RunsAtMostThreeCommandsAtOnce) {
    FakeRunner runner;
    // Closed before the first post, so that no command can end and make room for another while the
    // test counts.
    runner.set_open(false);
    Reports reports;
    Alerter alerter(command_settings(), fake_parts(runner, milliseconds(0)), reports.sink());
    for (int i = 0; i < 6; ++i)
        alerter.post(down("h" + std::to_string(i)));
    ASSERT_TRUE(runner.wait_for_calls(MAX_RUNNING));
    // A fourth would have had the time to start by now if anything let it.
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(runner.taken().size(), MAX_RUNNING);
    runner.set_open(true);
    ASSERT_TRUE(reports.wait_for_records("command", 6));
    // The alerter is still alive here, so the runner's fields are read under its mutex.
    std::lock_guard lock(runner.mutex);
    // Equality matters: a lower number would mean that the commands did not run side by side as
    // far as allowed.
    EXPECT_EQ(runner.most_running, static_cast<int>(MAX_RUNNING));
    EXPECT_EQ(runner.calls.size(), 6u);
}

TEST(Alerter, AFullQueueDropsTheOldestWaitingCommand) {
    FakeRunner runner;
    runner.set_open(false);
    Reports reports;
    Alerter alerter(command_settings(), fake_parts(runner, milliseconds(0)), reports.sink());
    int next = 0;
    for (; next < static_cast<int>(MAX_RUNNING); ++next)
        alerter.post(down("h" + std::to_string(next)));
    // The first commands must have left the queue before more are posted. Otherwise they would
    // take up places in it, and hosts other than h3 and h4 would be dropped.
    ASSERT_TRUE(runner.wait_for_calls(MAX_RUNNING));
    // The runners are all busy: these wait, and the last two push the first two waiting out.
    for (; next < static_cast<int>(MAX_RUNNING + MAX_QUEUED + 2); ++next)
        alerter.post(down("h" + std::to_string(next)));
    ASSERT_TRUE(reports.wait_for_records("queue", 2));
    const auto dropped = reports.records("queue");
    ASSERT_EQ(dropped.size(), 2u);
    // h0 to h2 are running, so h3 has waited longest and goes first, then h4.
    EXPECT_EQ(dropped[0].host, "h3");
    EXPECT_EQ(dropped[0].result, "dropped the alert for h3 DOWN: too many waiting");
    EXPECT_EQ(dropped[1].host, "h4");

    runner.set_open(true);
    // Two more were posted than can run and wait together, and those two never reach the runner,
    // so this is the number of commands that end.
    ASSERT_TRUE(reports.wait_for_records("command", MAX_RUNNING + MAX_QUEUED));
    std::vector<std::string> ran;
    for (const auto& call : runner.taken())
        ran.push_back(call.env.at("HOSTLARK_HOST"));
    EXPECT_EQ(ran.size(), MAX_RUNNING + MAX_QUEUED);
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "h3"), 0);
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "h4"), 0);
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "h36"), 1);
}

TEST(Alerter, HowACommandEndedIsItsRecord) {
    using platform::CommandEnd;
    FakeRunner runner;
    // Each answer is found by host name, and each host has its own group, so the four commands run
    // separately and their ends do not mix.
    runner.answers.emplace("exit3", CommandEnd{CommandEnd::Kind::Exited, 3, "no route to pager"});
    runner.answers.emplace("slow", CommandEnd{CommandEnd::Kind::TimedOut, 0, ""});
    runner.answers.emplace("killed", CommandEnd{CommandEnd::Kind::Signalled, 0, ""});
    // An error in place of an end: its text becomes the record's result unchanged.
    runner.answers.emplace("refused", platform::fail("batch files are not run: page.cmd"));
    Reports reports;
    Alerter alerter(command_settings(), fake_parts(runner, milliseconds(0)), reports.sink());
    for (const char* host : {"exit3", "slow", "killed", "refused"})
        alerter.post(down(host));
    ASSERT_TRUE(reports.wait_for_records("command", 4));
    // The commands run at the same time and may end in any order, so the results are compared by
    // host and not by position.
    std::map<std::string, std::string> results;
    for (const AlertRecord& record : reports.records("command"))
        results[record.host] = record.result;
    const std::map<std::string, std::string> expected = {
        {"exit3", "exit 3: no route to pager"},
        {"slow", "timed out after 7 s"},
        {"killed", "killed by a signal"},
        {"refused", "batch files are not run: page.cmd"},
    };
    EXPECT_EQ(results, expected);
}

TEST(Alerter, TestAlertGoesOutAtOnceOrSaysNoChannelIsOn) {
    FakeRunner runner;
    Reports reports;
    // A window no test could wait out: the test alert must not be held by it.
    Alerter alerter(AlertSettings{}, fake_parts(runner, std::chrono::hours(1)), reports.sink());
    alerter.send_test("2024-05-01 12:30:00");
    // With no channel on, the alert still leaves one record, on the channel "test", so the user
    // gets an answer.
    ASSERT_TRUE(reports.wait_for_records("test", 1));
    const auto none = reports.records("test");
    EXPECT_EQ(none[0].to, "TEST");
    EXPECT_EQ(none[0].result, "no alert channel is on");

    AlertSettings settings = command_settings();
    settings.bell = true;
    // New settings reach a running alerter: the next test alert goes to the bell and the command.
    alerter.set_settings(settings);
    alerter.send_test("2024-05-01 12:31:00");
    ASSERT_TRUE(reports.wait_for_records("command", 1));
    const auto calls = runner.taken();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].env.at("HOSTLARK_STATE"), "TEST");
    EXPECT_EQ(calls[0].env.at("HOSTLARK_TIME"), "2024-05-01 12:31:00");
    ASSERT_EQ(reports.notices().size(), 1u);
    EXPECT_EQ(reports.notices()[0].title, "hostlark test alert");
    // A test is no change of any host's state.
    EXPECT_TRUE(reports.records("state").empty());
    // Still the one from the first alert. When a channel is on, the channels' own records take the
    // place of this one.
    EXPECT_EQ(reports.records("test").size(), 1u);
}

TEST(Alerter, StoppingWaitsForRunningCommandsAndDropsWhatIsHeld) {
    testing::TempDir dir;
    FakeRunner runner;
    runner.set_open(false);
    Reports reports;
    // Declared outside the scope because it has to go on running while the alerter is being
    // destroyed, and is joined only after that.
    std::thread opener;
    {
        Alerter alerter(command_settings(), fake_parts(runner, milliseconds(0), dir / "alerts.csv"),
                        reports.sink());
        alerter.post(down("running"));
        ASSERT_TRUE(runner.wait_for_calls(1));
        // Opens the runner 100 ms later, by which time the test has normally reached the end of
        // the scope and the alerter is waiting for the held command.
        opener = std::thread([&] {
            std::this_thread::sleep_for(milliseconds(100));
            runner.set_open(true);
        });
    }
    opener.join();
    EXPECT_EQ(runner.taken().size(), 1u);
    const auto command = reports.records("command");
    ASSERT_EQ(command.size(), 1u);
    EXPECT_EQ(command[0].result, "exit 0");
    const auto logged = read_recent_alerts(dir / "alerts.csv", 10).value();
    ASSERT_FALSE(logged.empty());
    // The record of a command that ended during the stop still reaches the file, as its last row.
    EXPECT_EQ(logged.back(), command[0]);
}

TEST(Alerter, HeldChangesAreDroppedWhenItStops) {
    FakeRunner runner;
    Reports reports;
    {
        Alerter alerter(command_settings(), fake_parts(runner, std::chrono::hours(1)),
                        reports.sink());
        alerter.post(down("web1"));
        // Shows that the change was taken in before the stop. Without this wait, an empty runner
        // could just mean that the alerter had not got to it yet.
        ASSERT_TRUE(reports.wait_for_records("state", 1));
    }
    EXPECT_TRUE(runner.taken().empty());
    EXPECT_TRUE(reports.records("command").empty());
}

}  // namespace
}  // namespace hostlark::alerts
