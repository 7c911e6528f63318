#include "app/startup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <variant>

#include "alerts/channels.h"
#include "app/editing.h"
#include "app/headless.h"
#include "app/main_loop.h"
#include "app/monitor_core.h"
#include "app/report_run.h"
#include "app/run_paths.h"
#include "app/summary_run.h"
#include "app/update_starter.h"
#include "model/defaults.h"
#include "model/version.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/instance_lock.h"
#include "platform/local_time.h"
#include "platform/paths.h"
#include "storage/config.h"
#include "storage/data_paths.h"
#include "term/terminal.h"
#include "ui/theme.h"
#include "update/leftovers.h"
#include "update/release_check.h"

namespace hostlark {
namespace {

// How long the exit waits for an update run to give up and clean up after itself.
constexpr std::chrono::milliseconds UPDATE_STOP_WAIT{1000};

int exit_with_error(const platform::Error& error) {
    (void)platform::write_error_line("Error: " + error.text);
    return 1;
}

// An unusable configuration file is said at once, in a box, and for the whole run in the
// footer; the first save moves it aside instead of writing over it.
void report_config_problem(App& app, const ConfigLoad& loaded,
                           const std::filesystem::path& config_path) {
    if (loaded.left_out > 0) {
        const std::string text =
            platform::path_to_utf8(config_path.filename()) + ": " +
            std::to_string(loaded.left_out) + (loaded.left_out == 1 ? " host" : " hosts") +
            " left out: name longer than " + std::to_string(MAX_HOST_NAME_BYTES) + " bytes";
        app.config_notice = text;
        app.status = StatusMessage{"Configuration", text, true};
    }
    if (!loaded.problem) return;
    const bool from_copy = loaded.source == ConfigLoad::Source::HostsCopy;
    // The footer is read at a glance and cut at the screen's edge: what is shown comes first.
    const std::string& problem = *loaded.problem;
    const auto colon = problem.find(": ");
    const std::string file = problem.substr(0, colon);
    const std::string reason = colon == std::string::npos ? problem : problem.substr(colon + 2);
    app.config_notice = file + " not loaded, " +
                        (from_copy ? "hosts.csv shown: " : "built-in hosts shown: ") + reason;
    app.keep_config_before_save = true;
    app.status = StatusMessage{
        "Configuration not loaded",
        problem + "; " +
            (from_copy ? "the hosts of hosts.csv are shown" : "the built-in host list is shown") +
            ", and the file is kept aside before the first change is saved",
        true};
}

// The configuration's colour depth: nothing for "auto", and for a name the terminal layer does
// not know, which the footer then tells of while the environment decides.
std::optional<term::ColorDepth> configured_depth(const Config& config,
                                                 const std::filesystem::path& config_path,
                                                 std::optional<std::string>& notice) {
    auto named = term::color_depth_from_name(config.colors);
    if (named) return *named;
    notice = platform::path_to_utf8(config_path.filename()) + ": " + named.error().text +
             "; the terminal's own depth is used";
    return std::nullopt;
}

}  // namespace

int run_program(const Endpoint& endpoint, const RunOptions& options, std::string_view version) {
    // A terminal that cannot move the cursor is told of before anything else happens to it.
    const platform::TerminalEnvironment environment = platform::terminal_environment();
    if (auto detected = term::detect_color_depth(environment); !detected)
        return exit_with_error(detected.error());

    // Before the terminal is taken, so that a second program says why it stops in plain text.
    const DataPaths paths = run_data_paths(options);
    // A directory where not even the lock file can be made or opened takes no writes from a
    // second program either: the program runs there as before, its saves failing in view.
    auto locked = platform::InstanceLock::acquire(paths.lock_path);
    if (locked) {
        if (const auto* held = std::get_if<platform::InstanceLock::Held>(&*locked))
            return exit_with_error(platform::Error{data_dir_in_use_text(paths, held->pid)});
    }

    // Read before the terminal is taken, which is opened at the depth it names.
    ConfigLoad loaded = load_config_file(paths.config_path, paths.hosts_csv_path);
    std::optional<std::string> colors_notice;
    const auto depth = term::choose_color_depth(
        environment, configured_depth(loaded.config, paths.config_path, colors_notice),
        options.colors);
    if (!depth) return exit_with_error(depth.error());
    std::vector<Theme> themes = build_themes();

    auto opened =
        term::Terminal::open(*depth, terminal_palette(themes.front()), loaded.config.mouse);
    if (!opened) return exit_with_error(opened.error());
    term::Terminal& terminal = *opened;

    // What a run that died between writing a file and renaming it left behind.
    for (const auto* path :
         {&paths.config_path, &paths.hosts_csv_path, &paths.uptime_log_path, &paths.alerts_log_path,
          &paths.hour_rollups_path, &paths.day_rollups_path})
        platform::remove_stale_temporary_files(*path);
    std::optional<std::string> update_warning;
    if (auto executable = platform::executable_path())
        update_warning = tidy_after_update(*executable, platform::temp_directory(), version,
                                           std::chrono::system_clock::now());
    const bool checks_releases = options.update_check && loaded.config.check_updates;
    auto started = MonitorCore::start(paths, std::move(loaded.config), std::move(themes));
    if (!started) {
        (void)terminal.restore();
        return exit_with_error(started.error());
    }
    MonitorCore& core = **started;
    // Turned off, nothing asks: no thread, no request, no announcement for the u key to act on.
    std::optional<std::thread> release_check;
    if (checks_releases) {
        release_check =
            start_release_check(core.sender, std::string(version), core.stop_flag, endpoint);
        if (!release_check) {
            core.stop_probing();
            (void)terminal.restore();
            return exit_with_error(platform::Error{"failed to spawn thread"});
        }
    }

    App& app = core.app;
    app.checks_releases = checks_releases;
    report_config_problem(app, loaded, paths.config_path);
    if (colors_notice && !app.config_notice) app.config_notice = std::move(colors_notice);
    app.update_warning = std::move(update_warning);
    UpdateSetup update_setup{endpoint};
    update_setup.stop = core.stop_flag;
    KeyContext keys = core.key_context([] { return portable_dir(); }, platform::profile_dir,
                                       update_starter(update_setup), platform::suspend_process);
    LoopHandles handles{keys, core.receiver, core.stop_flag};
    handles.notice_form = alerts::terminal_notice_form(
        environment.term.value_or(""), platform::environment_variable("VTE_VERSION").has_value());
    handles.metrics = &core.metrics;
    platform::Result<void> result = run_main_loop(terminal, app, handles);
    save_view(app, paths);

    // The user gets the terminal back first: whatever a thread is still doing (a probe
    // waiting for its ping, a request being given up), it no longer holds the screen.
    core.stop_probing();
    if (auto restored = terminal.restore(); !restored) result = platform::fail(restored.error());
    const int status = result ? 0 : exit_with_error(result.error());
    core.finish();
    if (release_check && release_check->joinable()) release_check->join();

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

int run_command_line(const CommandLine& command_line, const Endpoint& endpoint,
                     std::string_view version) {
    if (const auto* options = std::get_if<RunOptions>(&command_line)) {
        if (const auto* report = std::get_if<ReportMode>(&options->mode))
            return run_report(*options, *report);
        if (const auto* summary = std::get_if<SummaryMode>(&options->mode))
            return run_summary(*options, *summary);
        if (const auto* check = std::get_if<CheckMode>(&options->mode))
            return run_check(*options, *check);
        if (std::holds_alternative<HeadlessMode>(options->mode))
            return run_headless(*options, version);
        return run_program(endpoint, *options, version);
    }
    if (const auto* error = std::get_if<UsageError>(&command_line)) {
        // A plugin's every state, a usage error included, is one line on standard output.
        if (error->plugin) return run_check_usage_error(*error);
        (void)platform::write_error_line(error->text);
        (void)platform::write_error_line(USAGE_HINT);
        return 2;
    }
    // Naming the default data directory creates nothing: the help touches no data.
    const std::string text = std::holds_alternative<ShowHelp>(command_line)
                                 ? help_text(platform::path_to_utf8(default_data_dir()))
                                 : version_text(version);
    if (auto written = platform::write_output(text); !written)
        return exit_with_error(written.error());
    return 0;
}

}  // namespace hostlark
