#include "app/startup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "app/main_loop.h"
#include "app/update_starter.h"
#include "model/version.h"
#include "monitor/schedule.h"
#include "monitor/worker.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "storage/config.h"
#include "storage/data_paths.h"
#include "term/terminal.h"
#include "ui/theme.h"
#include "update/release_check.h"

namespace hostlark {
namespace {

// How long the exit waits for an update run to give up and clean up after itself.
constexpr std::chrono::milliseconds UPDATE_STOP_WAIT{1000};

int fail(const Error& error) {
    std::cerr << "Error: " << error.text << std::endl;
    return 1;
}

}  // namespace

int run_program(const Endpoint& endpoint) {
    auto opened = term::Terminal::open();
    if (!opened) return fail(opened.error());
    term::Terminal& terminal = *opened;

    const DataPaths& paths = data_paths();
    // What a run that died between writing a file and renaming it left behind.
    for (const auto* path : {&paths.config_path, &paths.hosts_csv_path, &paths.uptime_log_path})
        remove_stale_temporary_files(*path);
    Config config = load_config(paths.config_path);
    std::vector<HostState> host_states;
    host_states.reserve(config.hosts.size());
    for (const auto& host : config.hosts)
        host_states.push_back(new_host_state(host));

    if (auto restored = restore_counters(paths.uptime_log_path, host_states); !restored) {
        (void)terminal.restore();
        return fail(restored.error());
    }

    ProbeSchedule schedule = make_schedule(config.hosts, MonotonicClock::now());
    auto stop_flag = std::make_shared<std::atomic<bool>>(false);
    auto [sender, receiver] = Channel<UiMessage>::make();

    auto worker = start_probe_worker(sender, stop_flag, schedule, config.timeout_ms);
    if (!worker) {
        (void)terminal.restore();
        return fail(Error{"failed to spawn thread"});
    }
    auto release_check = start_release_check(sender, CURRENT_VERSION, stop_flag, endpoint);
    if (!release_check) {
        stop_flag->store(true, std::memory_order_relaxed);
        worker->join();
        (void)terminal.restore();
        return fail(Error{"failed to spawn thread"});
    }

    App app = make_app(std::move(config), std::move(host_states), build_themes());
    UpdateSetup update_setup{endpoint};
    update_setup.stop = stop_flag;
    KeyContext keys{*schedule,
                    paths,
                    sender,
                    [] { return portable_dir(); },
                    platform::profile_dir,
                    update_starter(update_setup)};
    LoopHandles handles{keys, receiver, stop_flag};
    Result<void> result = run_main_loop(terminal, app, handles);

    // The user gets the terminal back first: whatever a thread is still doing (a probe
    // waiting for its ping, a request being given up), it no longer holds the screen.
    stop_probe_worker(stop_flag, *schedule);
    if (auto restored = terminal.restore(); !restored) result = restored.error();
    const int status = result ? 0 : fail(result.error());
    if (worker->joinable()) worker->join();
    if (release_check->joinable()) release_check->join();

    // The stop flag makes an update run give up its transfer and remove its work directory;
    // it gets a moment for that. One that is still busy must not meet the libraries' clean-up
    // at exit (OpenSSL frees its tables in an exit handler under its feet): the process ends
    // here, as the thread was never to be waited for. Everything written is already out.
    const auto update_deadline = std::chrono::steady_clock::now() + UPDATE_STOP_WAIT;
    while (update_setup.running->load() && std::chrono::steady_clock::now() < update_deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (update_setup.running->load()) std::_Exit(status);
    return status;
}

}  // namespace hostlark
