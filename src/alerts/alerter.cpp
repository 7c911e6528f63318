/*
 * Carries posted host changes to the alert channels, using one service thread and a few runner
 * threads that share an AlerterState. A post fills the inbox; the service empties it, groups the
 * changes, delivers the due notices and queues their commands. Runners take those commands and
 * hand their records back through the finished list, which the service passes to the sink and the
 * log file. Slow work, such as running a command, calling the sink or writing the file, happens
 * with the mutex released, so posting doesn't wait for it.
 */
#include "alerts/alerter.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

#include "alerts/alert_log.h"
#include "alerts/channels.h"
#include "platform/local_time.h"
#include "platform/thread.h"

namespace hostlark::alerts {

namespace {

// A command waiting for a free runner, with what its record will say.
struct CommandJob {
    std::vector<std::string> command;
    platform::EnvironmentPairs environment;
    std::uint64_t timeout_s = 0;
    AlertRecord record;  // all but the time and the result
    std::string about;   // "web1 DOWN", for the record of its drop
};

}  // namespace

// The parts and the sink are set before the threads start and not changed afterwards, so they are
// read without the lock. Everything from the settings down is touched only with the mutex held
// once the threads run.
struct AlerterState {
    AlerterParts parts;
    ReportSink sink;

    std::mutex mutex;
    std::condition_variable service_wake;
    std::condition_variable runner_wake;
    AlertSettings settings;
    std::vector<HostChange> inbox;
    std::vector<AlertRecord> finished;  // the runners' records, which the service reports
    std::deque<CommandJob> waiting;
    // Commands taken from the waiting list whose records are not yet in the finished list; the
    // service can't end before this is 0.
    std::size_t running = 0;
    bool stopping = false;
};

namespace {

std::string now_text() {
    return platform::local_timestamp_now();
}

// The state that all changes of the notice came from, or an empty text when they differ: UP, UP
// gives UP, but UP, DOWN gives nothing. The notice must hold at least one change.
std::string common_previous_state(const Notice& notice) {
    std::string previous = notice.changes.front().previous_state;
    for (const HostChange& change : notice.changes)
        if (change.previous_state != previous) return "";
    return previous;
}

// A record of what a channel did with a notice. A grouped notice names its hosts' count and
// group where a single one names its host: the list itself is in the notice.
AlertRecord notice_record(const Notice& notice, std::string channel, std::string result) {
    const HostChange& first = notice.changes.front();
    AlertRecord record;
    record.time = now_text();
    if (notice.changes.size() == 1) {
        record.host = first.host;
    } else {
        // Three changes in group db are recorded as "3 hosts in group db".
        record.host = std::to_string(notice.changes.size()) + " hosts";
        if (!first.group.empty()) record.host += " in group " + first.group;
    }
    record.from = common_previous_state(notice);
    record.to = first.state;
    record.channel = std::move(channel);
    record.result = std::move(result);
    return record;
}

// The result joins whichever measurements have a text: "12.5" and "20.0" make "12.5 ms, 20.0%
// loss", and the loss alone stands without the comma.
AlertRecord state_record(const HostChange& change) {
    std::string result;
    if (change.latency_ms) {
        if (auto ms = plain_decimal(*change.latency_ms, 1); !ms.empty()) result = ms + " ms";
    }
    if (change.loss_pct) {
        if (auto pct = plain_decimal(*change.loss_pct, 1); !pct.empty())
            result += (result.empty() ? "" : ", ") + pct + "% loss";
    }
    return AlertRecord{change.time,  change.host, change.previous_state,
                       change.state, "state",     std::move(result)};
}

void run_commands(AlerterState& state) {
    std::unique_lock lock(state.mutex);
    for (;;) {
        state.runner_wake.wait(lock, [&] { return state.stopping || !state.waiting.empty(); });
        // Checked before a job is taken, so once stopping is set no further command starts, even
        // if one is still waiting.
        if (state.stopping) return;
        CommandJob job = std::move(state.waiting.front());
        state.waiting.pop_front();
        ++state.running;
        lock.unlock();

        const auto limit = std::chrono::seconds(job.timeout_s);
        auto end = state.parts.run_command
                       ? state.parts.run_command(job.command, job.environment, limit)
                       : platform::Result<platform::CommandEnd>(
                             platform::fail("no way to run commands here"));
        job.record.time = now_text();
        job.record.result = command_result_text(end, job.timeout_s);

        lock.lock();
        // The count falls and the record is filed under one lock. Otherwise the service could see
        // no running commands while stopping, and end before the last record reached it.
        --state.running;
        state.finished.push_back(std::move(job.record));
        state.service_wake.notify_one();
    }
}

// What the service thread keeps between its rounds.
class Service {
  public:
    Service(AlerterState& state, bool can_run_commands)
        : state_(state), batcher_(state.parts.group_window), can_run_commands_(can_run_commands) {
        if (!state.parts.log_path.empty()) log_.emplace(state.parts.log_path);
    }

    void run() {
        std::unique_lock lock(state_.mutex);
        for (;;) {
            auto ready = [&] {
                return !state_.inbox.empty() || !state_.finished.empty() ||
                       (state_.stopping && state_.running == 0);
            };
            // The deadline is ignored while stopping. Held changes are no longer taken out then,
            // so a deadline already past would end each wait at once and keep the loop spinning
            // until the last command finished.
            if (const auto due = batcher_.next_due(); due && !state_.stopping)
                state_.service_wake.wait_until(lock, *due, ready);
            else
                state_.service_wake.wait(lock, ready);

            // Both lists are taken over whole, so the lock is held briefly. A moved-from vector
            // has no promised content, hence the clear.
            std::vector<HostChange> inbox = std::move(state_.inbox);
            state_.inbox.clear();
            std::vector<AlertRecord> finished = std::move(state_.finished);
            state_.finished.clear();
            // A copy, so that all notices of this round see the same settings while set_settings
            // may change the shared ones.
            const AlertSettings settings = state_.settings;
            const bool stopping = state_.stopping;
            lock.unlock();

            // Done even while stopping, so commands that were still running at the end get their
            // records reported and logged.
            for (AlertRecord& record : finished)
                emit(std::move(record));
            // What is held when the program ends is dropped: no one is left to hear of it.
            if (!stopping) {
                const auto now = std::chrono::steady_clock::now();
                for (HostChange& change : inbox) {
                    // The record must be made before the change is moved into the batcher. A test
                    // is no real change of state and gets no such row.
                    if (change.state != TEST_STATE) emit(state_record(change));
                    batcher_.add(std::move(change), now);
                }
                for (const Notice& notice : batcher_.take_due(now))
                    deliver(notice, settings);
            }
            write_log();

            lock.lock();
            // A runner may have filed its record while the lock was released, so the finished list
            // is looked at again; returning without this check would lose that record. The inbox
            // needs no check, as its changes are dropped when stopping.
            if (state_.stopping && state_.running == 0 && state_.finished.empty()) return;
        }
    }

  private:
    void emit(AlertRecord record) {
        // Copied for the log file, then moved to the sink. Call this without holding the mutex,
        // since the sink is code from outside.
        unlogged_.push_back(record);
        state_.sink(std::move(record));
    }

    void deliver(const Notice& notice, const AlertSettings& settings) {
        bool any = false;
        // One terminal notice serves both reasons, so having the bell on as well doesn't ring it
        // twice. With only the desktop channel on and this part set, the notice gets two records,
        // "terminal" and "desktop".
        if (settings.bell || (settings.desktop && state_.parts.desktop_rings_bell)) {
            any = true;
            state_.sink(msg::TerminalNotice{notice.title, notice.body});
            emit(notice_record(notice, "terminal", "sent"));
        }
        if (settings.desktop) {
            any = true;
            std::string result = state_.parts.notify_desktop
                                     ? state_.parts.notify_desktop(notice.title, notice.body)
                                     : "no desktop notices here";
            emit(notice_record(notice, "desktop", std::move(result)));
        }
        if (!settings.command.empty()) {
            any = true;
            queue_command(notice, settings);
        }
        // Only a test reports that nothing is on; for other notices the state rows already emitted
        // are all there is.
        if (!any && notice.changes.front().state == TEST_STATE)
            emit(notice_record(notice, "test", "no alert channel is on"));
    }

    void queue_command(const Notice& notice, const AlertSettings& settings) {
        if (!can_run_commands_) {
            emit(notice_record(notice, "command", "no thread could be started to run it"));
            return;
        }
        CommandJob job;
        job.command = settings.command;
        job.environment = command_environment(notice);
        // A command is never killed before it could start.
        job.timeout_s = std::max<std::uint64_t>(settings.timeout_s, 1);
        job.record = notice_record(notice, "command", "");
        job.about = notice.changes.size() == 1
                        ? notice.changes.front().host + " " + notice.changes.front().state
                        : notice.title;
        std::optional<CommandJob> dropped;
        {
            std::lock_guard lock(state_.mutex);
            // With 32 jobs waiting, the oldest leaves before the new one enters, so the list stays
            // at 32. A job added after the destructor has cleared the list is never run, because
            // the runners look at stopping first.
            if (state_.waiting.size() >= MAX_QUEUED) {
                dropped = std::move(state_.waiting.front());
                state_.waiting.pop_front();
            }
            state_.waiting.push_back(std::move(job));
        }
        state_.runner_wake.notify_one();
        // Reported only after the lock is released, as emit calls the sink. The record made for
        // the command is reused with a new time, channel and result.
        if (dropped) {
            AlertRecord record = std::move(dropped->record);
            record.time = now_text();
            record.channel = "queue";
            record.result = "dropped the alert for " + dropped->about + ": too many waiting";
            emit(std::move(record));
        }
    }

    void write_log() {
        // Without a log file the list must still be emptied, or it would grow with each record.
        if (!log_ || unlogged_.empty()) {
            unlogged_.clear();
            return;
        }
        auto written = log_->append(unlogged_);
        // Emptied after a failure too: those rows are not tried again, and a file that stays
        // unwritable can't make the list grow.
        unlogged_.clear();
        if (written) {
            log_failing_ = false;
            return;
        }
        // Told once until a write succeeds again; the events list still shows every record.
        if (std::exchange(log_failing_, true)) return;
        // Sent straight to the sink and not through emit, which would line the failure up for the
        // file that just failed.
        state_.sink(AlertRecord{now_text(), "", "", "", "log", written.error().text});
    }

    AlerterState& state_;
    Batcher batcher_;
    std::optional<AlertLog> log_;
    std::vector<AlertRecord> unlogged_;
    bool log_failing_ = false;
    bool can_run_commands_ = false;
};

}  // namespace

Alerter::Alerter(AlertSettings settings, AlerterParts parts, ReportSink sink)
    : state_(std::make_unique<AlerterState>()) {
    state_->parts = std::move(parts);
    state_->sink = std::move(sink);
    state_->settings = std::move(settings);
    // The threads get the address of the heap-held state, which stays valid because the destructor
    // joins them before the state is freed.
    AlerterState* state = state_.get();
    for (std::size_t i = 0; i < MAX_RUNNING; ++i) {
        auto runner = platform::start_thread([state] { run_commands(*state); });
        // A runner that can't start is left out, and the others share the work. With none at all,
        // queue_command answers each command with a record instead of queuing it.
        if (runner) runners_.push_back(std::move(*runner));
    }
    const bool can_run_commands = !runners_.empty();
    service_ = platform::start_thread([state, can_run_commands] {
        Service service(*state, can_run_commands);
        service.run();
    });
    if (!service_)
        state_->sink(AlertRecord{now_text(), "", "", "", "queue",
                                 "alerts are off: no thread could be started for them"});
}

Alerter::~Alerter() {
    {
        // Set under the mutex, so a thread that has just found nothing to do can't miss the
        // wake-up between its check and its sleep.
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        state_->waiting.clear();
    }
    state_->runner_wake.notify_all();
    state_->service_wake.notify_all();
    // Each runner finishes the command it is on and files the record; the service, joined after
    // them, then reports it.
    for (std::thread& runner : runners_)
        runner.join();
    if (service_) service_->join();
}

void Alerter::set_settings(AlertSettings settings) {
    std::lock_guard lock(state_->mutex);
    state_->settings = std::move(settings);
}

void Alerter::post(HostChange change) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping) return;
        state_->inbox.push_back(std::move(change));
    }
    state_->service_wake.notify_one();
}

void Alerter::send_test(std::string time) {
    post(test_notice(time).changes.front());
}

}  // namespace hostlark::alerts
