// One long run of hostlark's probe pool and main loop at scale, for bench/scale.sh: the real
// slots run the real probe (ping from PATH, which the script makes a fake that never sends
// anything), and the real main loop applies the outcomes, appends the uptime log and draws each
// frame into a 120x40 buffer. Only the terminal is missing: the frames are built, not written.
//
//   scale_run --dir DATA_DIR [--hosts N] [--silent N] [--interval-m N] [--parallel N]
//             [--timeout-ms N] [--seconds N]
//
// Hosts are named "up-<i>-<ms>ms.invalid" (answers after ms) and "silent-<i>.invalid" (never
// answers), the silent ones spread evenly through the list. Prints one line of figures.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/keys.h"
#include "app/main_loop.h"
#include "model/app.h"
#include "monitor/probe.h"
#include "monitor/schedule.h"
#include "monitor/uptime_log.h"
#include "monitor/worker.h"
#include "platform/console.h"
#include "storage/data_paths.h"
#include "term/buffer.h"
#include "ui/theme.h"

namespace hostlark {
namespace {

struct Options {
    std::filesystem::path dir;
    std::uint64_t hosts = 1000;
    std::uint64_t silent = 200;
    std::uint64_t interval_m = 1;
    std::uint64_t parallel = DEFAULT_PARALLEL;
    std::uint64_t timeout_ms = DEFAULT_TIMEOUT_MS;
    std::uint64_t seconds = 210;
};

std::optional<Options> parse_options(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        const auto number = std::strtoull(value, nullptr, 10);
        if (key == "--dir")
            o.dir = value;
        else if (key == "--hosts")
            o.hosts = number;
        else if (key == "--silent")
            o.silent = number;
        else if (key == "--interval-m")
            o.interval_m = number;
        else if (key == "--parallel")
            o.parallel = number;
        else if (key == "--timeout-ms")
            o.timeout_ms = number;
        else if (key == "--seconds")
            o.seconds = number;
        else
            return std::nullopt;
    }
    if (o.dir.empty() || o.silent > o.hosts || argc % 2 == 0) return std::nullopt;
    return o;
}

std::vector<HostConfig> bench_hosts(const Options& o) {
    std::vector<HostConfig> hosts;
    char name[64];
    for (std::uint64_t i = 0; i < o.hosts; ++i) {
        // Every (hosts / silent)-th host is silent; the others answer in 1 to 120 ms.
        const bool silent = o.silent > 0 && (i * o.silent) % o.hosts < o.silent;
        if (silent)
            std::snprintf(name, sizeof name, "silent-%04llu.invalid",
                          static_cast<unsigned long long>(i));
        else
            std::snprintf(name, sizeof name, "up-%04llu-%llums.invalid",
                          static_cast<unsigned long long>(i),
                          static_cast<unsigned long long>(1 + (i * 37) % 120));
        hosts.push_back({name, o.interval_m, "bench", std::nullopt});
    }
    return hosts;
}

// What the probes showed: how late each began against its due time, and whether a host was
// ever probed twice at once.
struct Tally {
    std::mutex mutex;
    std::vector<double> lateness_s;
    std::unordered_map<std::string, int> running;
    std::uint64_t overlaps = 0;
};

ProbeFunction measured_probe(ProbeScheduleData& schedule, Tally& tally,
                             const std::vector<HostConfig>& hosts, std::uint64_t timeout_ms) {
    // The list never changes in this run, so an entry's place is its host's.
    auto index = std::make_shared<std::unordered_map<std::string, std::size_t>>();
    for (std::size_t i = 0; i < hosts.size(); ++i)
        index->emplace(hosts[i].name, i);
    return [&schedule, &tally, index, timeout_ms](const HostConfig& host) {
        const auto started = MonotonicClock::now();
        MonotonicClock::time_point due;
        {
            // The entry keeps the due time it was taken for until its probe ends.
            std::lock_guard lock(schedule.mutex);
            due = schedule.entries[index->at(host.name)].next_due;
        }
        {
            std::lock_guard lock(tally.mutex);
            tally.lateness_s.push_back(std::chrono::duration<double>(started - due).count());
            if (++tally.running[host.name] > 1) ++tally.overlaps;
        }
        const ProbeResult result = run_probe(host.name, timeout_ms);
        {
            std::lock_guard lock(tally.mutex);
            --tally.running[host.name];
        }
        return result;
    };
}

// The main loop's terminal without a terminal: frames are drawn into a buffer, and the wait is
// the program's own (console input, which never comes, or the channel's wake event), until the
// run's end, which quits.
struct HeadlessTerminal {
    std::chrono::steady_clock::time_point end;
    std::uint64_t frames = 0;

    platform::Result<void> draw(const std::function<void(term::Buffer&)>& render,
                                const term::Palette&) {
        term::Buffer frame(term::Rect{0, 0, 120, 40});
        render(frame);
        ++frames;
        return {};
    }
    platform::Result<void> write_notice(std::string_view) { return {}; }
    platform::Result<std::optional<term::Event>> next_event(std::chrono::milliseconds timeout,
                                                            platform::WakeEventObject* wake) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return std::optional<term::Event>{term::QuitEvent{}};
        timeout = std::min(timeout, std::chrono::ceil<std::chrono::milliseconds>(end - now));
        if (auto waited = platform::wait_console_input(timeout, wake); !waited)
            return platform::fail(waited.error());
        return std::optional<term::Event>{};
    }
};

double cpu_seconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Nearest rank.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto rank =
        static_cast<std::size_t>(std::ceil(p / 100 * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

std::uint64_t log_rows(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::uint64_t lines = 0;
    std::string line;
    while (std::getline(in, line))
        ++lines;
    return lines > 0 ? lines - 1 : 0;
}

int run(const Options& o) {
    // Console input that never comes: the wait then sleeps as it would on a quiet terminal.
    int never[2];
    if (::pipe(never) != 0 || ::dup2(never[0], STDIN_FILENO) < 0) return 2;

    std::filesystem::create_directories(o.dir);
    const DataPaths paths = data_paths_in(o.dir);
    Config config;
    config.hosts = bench_hosts(o);
    config.timeout_ms = o.timeout_ms;
    config.parallel = o.parallel;
    std::vector<HostState> host_states;
    for (const auto& host : config.hosts)
        host_states.push_back(new_host_state(host));
    if (!restore_counters(paths.uptime_log_path, host_states)) return 2;

    Tally tally;
    const auto wall_start = std::chrono::steady_clock::now();
    const double self_start = cpu_seconds(RUSAGE_SELF);
    const double children_start = cpu_seconds(RUSAGE_CHILDREN);

    ProbeSchedule schedule = make_schedule(config.hosts, MonotonicClock::now());
    auto stop_flag = platform::make_stop();
    auto [sender, receiver] = platform::Channel<UiMessage>::make();
    auto worker = start_probe_worker(
        sender, stop_flag, schedule,
        measured_probe(*schedule, tally, config.hosts, config.timeout_ms),
        ProbePoolSettings{static_cast<std::size_t>(config.parallel), PROBE_START_GAP});
    if (!worker) return 2;

    App app = make_app(config, std::move(host_states), build_themes());
    KeyContext keys{*schedule,
                    paths,
                    sender,
                    [] { return std::optional<std::filesystem::path>{}; },
                    [] { return std::optional<std::filesystem::path>{}; },
                    [](UiSender, std::string) {}};
    LoopHandles handles{keys, receiver, stop_flag};
    HeadlessTerminal terminal{wall_start + std::chrono::seconds(o.seconds)};
    const auto looped = run_main_loop(terminal, app, handles);
    stop_probe_worker(stop_flag, *schedule);
    join_probe_worker(*worker);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    const double self = cpu_seconds(RUSAGE_SELF) - self_start;
    const double children = cpu_seconds(RUSAGE_CHILDREN) - children_start;
    if (!looped) {
        std::fprintf(stderr, "main loop: %s\n", looped.error().text.c_str());
        return 1;
    }

    // Outcomes sent before the quit that no pass applied any more; the rest of the probes
    // were running at the quit, and their outcomes were dropped.
    std::uint64_t unapplied = 0;
    while (receiver.try_recv())
        ++unapplied;
    std::uint64_t applied = 0;
    for (const auto& state : app.host_states)
        applied += state.checks;
    std::printf(
        "parallel=%llu hosts=%llu silent=%llu seconds=%.0f probes=%zu applied=%llu "
        "unapplied=%llu log_rows=%llu overlaps=%llu late_p50_s=%.3f late_p99_s=%.3f "
        "late_max_s=%.3f "
        "cpu_self_pct=%.2f cpu_pings_pct=%.2f frames=%llu\n",
        static_cast<unsigned long long>(o.parallel), static_cast<unsigned long long>(o.hosts),
        static_cast<unsigned long long>(o.silent), wall, tally.lateness_s.size(),
        static_cast<unsigned long long>(applied), static_cast<unsigned long long>(unapplied),
        static_cast<unsigned long long>(log_rows(paths.uptime_log_path)),
        static_cast<unsigned long long>(tally.overlaps), percentile(tally.lateness_s, 50),
        percentile(tally.lateness_s, 99), percentile(tally.lateness_s, 100), 100 * self / wall,
        100 * children / wall, static_cast<unsigned long long>(terminal.frames));
    return 0;
}

}  // namespace
}  // namespace hostlark

int main(int argc, char** argv) {
    const auto options = hostlark::parse_options(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: scale_run --dir DATA_DIR [--hosts N] [--silent N] [--interval-m N]"
                     " [--parallel N] [--timeout-ms N] [--seconds N]\n");
        return 2;
    }
    return hostlark::run(*options);
}
