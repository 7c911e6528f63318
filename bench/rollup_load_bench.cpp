#include <benchmark/benchmark.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/history_source.h"
#include "app/outage_source.h"
#include "app/past_reading.h"
#include "app/rollup_keeping.h"
#include "model/outage_list.h"
#include "model/range_history.h"
#include "monitor/rollup.h"
#include "platform/local_time.h"
#include "storage/data_paths.h"

// What the hourly and daily roll-ups cost at 1,000 hosts kept for 400 days: 35 days of hours
// (840,000 rows) and 365 days of days (365,000 rows) beside a full log of 10,000 rows.
namespace {

using namespace hostlark;
using namespace std::chrono_literals;

constexpr int HOSTS = 1000;

std::string host_name(int i) {
    return "host-" + std::to_string(i);
}

// One host's hour of probes every 10 s, a few of them failed in every 97th hour.
Rollup hour_of(int host, int hour) {
    RollupSet one;
    const WallSeconds at{std::chrono::seconds(0)};
    for (int i = 0; i < 360; ++i) {
        const bool up = (hour + host) % 97 != 0 || i % 10 != 0;
        add_probe(one, "h", at, ProbeSample{up, up ? 8.0 + (i * host) % 40 : 0, 1, up ? 1u : 0u});
    }
    return one.hosts.begin()->second.begin()->second;
}

// The data directory of a program that has run for 400 days with 1,000 hosts, made once.
DataPaths data_directory() {
    const auto dir = std::filesystem::temp_directory_path() / "hostlark-bench-400-days";
    const DataPaths paths = data_paths_in(dir);
    if (std::filesystem::exists(dir / "complete")) return paths;
    std::filesystem::create_directories(dir);
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const WallSeconds hours_from = tier_keep_start(now, HOUR_KEEP_DAYS);
    {
        std::ofstream out(paths.day_rollups_path, std::ios::binary);
        out << rollup_header(RollupPeriod::Day);
        for (WallSeconds day = tier_keep_start(now, 400); day < hours_from; day += 24h)
            for (int host = 0; host < HOSTS; ++host) {
                Rollup sum;
                for (int h = 0; h < 24; ++h)
                    merge_rollup(sum, hour_of(host, h));
                out << rollup_row(host_name(host), day, sum, RollupPeriod::Day);
            }
    }
    {
        std::ofstream out(paths.hour_rollups_path, std::ios::binary);
        out << rollup_header();
        int h = 0;
        for (WallSeconds hour = hours_from; hour < hour_start(now); hour += 1h, ++h)
            for (int host = 0; host < HOSTS; ++host)
                out << rollup_row(host_name(host), hour, hour_of(host, h));
    }
    {
        // The log's 10,000 rows: the last 10 minutes of 1,000 hosts probed every minute.
        std::ofstream out(paths.uptime_log_path, std::ios::binary);
        out << "Timestamp,Host,Status,LatencyMs\n";
        for (int minute = 10; minute > 0; --minute)
            for (int host = 0; host < HOSTS; ++host)
                out << platform::format_local(now - std::chrono::minutes(minute),
                                              platform::TIMESTAMP_FORMAT)
                    << ',' << host_name(host) << ",UP,12\n";
    }
    std::ofstream(dir / "complete") << "";
    return paths;
}

void report(benchmark::State& st, const DataPaths& paths) {
    st.counters["hours_MB"] =
        static_cast<double>(std::filesystem::file_size(paths.hour_rollups_path)) / 1e6;
    st.counters["days_MB"] =
        static_cast<double>(std::filesystem::file_size(paths.day_rollups_path)) / 1e6;
#ifndef _WIN32
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    st.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
#endif
}

App app_of_hosts() {
    App app;
    for (int host = 0; host < HOSTS; ++host) {
        app.config.hosts.push_back(HostConfig{host_name(host), 1, "lab", std::nullopt});
        app.host_states.push_back(new_host_state(app.config.hosts.back()));
    }
    return app;
}

// What start-up does with the roll-ups: find the hours file there (nothing to rebuild). And
// what the first upkeep after an hour's append does when nothing is due: read the first row of
// each file.
void BM_StartupAndIdleUpkeep(benchmark::State& st) {
    const DataPaths paths = data_directory();
    App app;
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    for (auto _ : st) {
        rebuild_rollups_if_missing(app, paths);
        benchmark::DoNotOptimize(keep_rollup_tiers(
            RollupPaths{paths.hour_rollups_path, paths.day_rollups_path}, now, 400));
    }
    report(st, paths);
}
BENCHMARK(BM_StartupAndIdleUpkeep)->Unit(benchmark::kMicrosecond);

// The open hour of 1,000 hosts, as App::pending_hours holds it between two appends, and the
// append when it ends.
void BM_PendingHourAndItsAppend(benchmark::State& st) {
    const auto path = std::filesystem::temp_directory_path() / "hostlark-bench-append.csv";
    const auto start = hour_start(WallSeconds(std::chrono::seconds(1'780'000'000)));
    for (auto _ : st) {
        st.PauseTiming();
        std::filesystem::remove(path);
        RollupSet pending;
        for (int host = 0; host < HOSTS; ++host)
            for (int i = 0; i < 60; ++i)
                add_probe(pending, host_name(host), start + std::chrono::minutes(i),
                          ProbeSample{true, 12, 1, 1, std::nullopt});
        st.ResumeTiming();
        benchmark::DoNotOptimize(append_ended_hours(path, pending, start + 1h));
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_PendingHourAndItsAppend)->Unit(benchmark::kMillisecond);

// Opening one host's history view: its log rows and its hours, and for the year its days.
void BM_HistoryViewOpens(benchmark::State& st) {
    const DataPaths paths = data_directory();
    App app = app_of_hosts();
    app.mode = mode::History{500, st.range(0) ? HistoryRange::Last1y : HistoryRange::Last30d};
    const auto now = std::chrono::system_clock::now();
    for (auto _ : st) {
        HistorySource source;
        const HostHistory* kept = source.history_for(app, paths, now);
        benchmark::DoNotOptimize(
            range_figures(*kept, app.pending_hours, "host-500",
                          RangeWindow{std::get<mode::History>(app.mode).range,
                                      std::chrono::floor<std::chrono::seconds>(now)},
                          60));
    }
    report(st, paths);
}
BENCHMARK(BM_HistoryViewOpens)->Arg(0)->Arg(1)->ArgName("year")->Unit(benchmark::kMillisecond);

// Opening the outage list: every host's outages from the log, the hours and the days.
void BM_OutageListOpens(benchmark::State& st) {
    const DataPaths paths = data_directory();
    const App app = app_of_hosts();
    const auto now = std::chrono::system_clock::now();
    for (auto _ : st)
        benchmark::DoNotOptimize(read_outages(app, paths, now));
    report(st, paths);
}
BENCHMARK(BM_OutageListOpens)->Unit(benchmark::kMillisecond)->Iterations(3);

// The outage list while it is open: the log read again as it changes, the roll-ups' counts
// kept from the opening.
void BM_OutageListRefresh(benchmark::State& st) {
    const DataPaths paths = data_directory();
    const App app = app_of_hosts();
    std::vector<std::string> names;
    for (const HostState& host : app.host_states)
        names.push_back(host.name);
    const RollupCounts counts = read_rollup_counts(paths, names);
    const auto now = std::chrono::system_clock::now();
    for (auto _ : st) {
        const PastReading reading = read_log_pasts(paths, names, counts, now);
        benchmark::DoNotOptimize(collect_outages(app.host_states, 1, reading.pasts,
                                                 std::chrono::floor<std::chrono::seconds>(now)));
    }
    report(st, paths);
}
BENCHMARK(BM_OutageListRefresh)->Unit(benchmark::kMillisecond);

// The upkeep that runs about once a day: the oldest day of hours summed into the days file
// and the hours file rewritten without it (the trims of the days file come with it).
void BM_DailyMove(benchmark::State& st) {
    const DataPaths source = data_directory();
    const auto dir = std::filesystem::temp_directory_path() / "hostlark-bench-move";
    std::filesystem::create_directories(dir);
    const RollupPaths paths{dir / "uptime-hours.csv", dir / "uptime-days.csv"};
    const auto tomorrow =
        std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) + 24h;
    for (auto _ : st) {
        st.PauseTiming();
        std::filesystem::copy_file(source.hour_rollups_path, paths.hours,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(source.day_rollups_path, paths.days,
                                   std::filesystem::copy_options::overwrite_existing);
        st.ResumeTiming();
        benchmark::DoNotOptimize(keep_rollup_tiers(paths, tomorrow, 400));
    }
    std::filesystem::remove_all(dir);
    report(st, source);
}
BENCHMARK(BM_DailyMove)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
