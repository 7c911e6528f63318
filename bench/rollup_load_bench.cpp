#include <benchmark/benchmark.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "monitor/rollup.h"

namespace {

using namespace hostlark;
using namespace std::chrono_literals;

constexpr int HOSTS = 1000;

// A roll-up file of HOSTS hosts probed every 10 s for `days` days, a few latencies each hour.
std::filesystem::path rollup_file(int days) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("hostlark-bench-rollups-" + std::to_string(days) + ".csv");
    if (std::filesystem::exists(path)) return path;
    const auto start = hour_start(WallSeconds(std::chrono::seconds(1'780'000'000)));
    std::ofstream out(path, std::ios::binary);
    out << rollup_header();
    for (int h = 0; h < days * 24; ++h) {
        RollupSet hour;
        for (int host = 0; host < HOSTS; ++host)
            for (int i = 0; i < 360; ++i)
                add_probe(hour, "host-" + std::to_string(host), start + std::chrono::hours(h),
                          ProbeSample{i % 97 != 0, 8.0 + (i * host) % 40, 1, 1, std::nullopt});
        for (const auto& [name, hours] : hour.hosts)
            for (const auto& [at, r] : hours)
                out << rollup_row(name, at, r);
    }
    return path;
}

void report(benchmark::State& st, const std::filesystem::path& path) {
    st.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
#ifndef _WIN32
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    st.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
#endif
}

// Every host's hours, as a range view over all hosts would need them.
void BM_LoadAllHosts(benchmark::State& st) {
    const auto path = rollup_file(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        RollupSet set;
        benchmark::DoNotOptimize(read_rollups(path, set));
        benchmark::DoNotOptimize(set.hosts.size());
    }
    report(st, path);
}
BENCHMARK(BM_LoadAllHosts)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond);

// One host's hours out of the whole file, as the history view of one host would read them.
void BM_LoadOneHost(benchmark::State& st) {
    const auto path = rollup_file(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        RollupSet set;
        benchmark::DoNotOptimize(read_rollups(path, set, WallSeconds::min(), "host-500"));
        benchmark::DoNotOptimize(set.hosts.size());
    }
    report(st, path);
}
BENCHMARK(BM_LoadOneHost)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond);

// What the program does at start and every hour: append the hour that ended, without reading
// the file.
void BM_AppendEndedHour(benchmark::State& st) {
    const auto path = std::filesystem::temp_directory_path() / "hostlark-bench-rollups-append.csv";
    const auto start = hour_start(WallSeconds(std::chrono::seconds(1'780'000'000)));
    for (auto _ : st) {
        st.PauseTiming();
        std::filesystem::remove(path);
        RollupSet pending;
        for (int host = 0; host < HOSTS; ++host)
            add_probe(pending, "host-" + std::to_string(host), start,
                      ProbeSample{true, 12, 1, 1, std::nullopt});
        st.ResumeTiming();
        benchmark::DoNotOptimize(append_ended_hours(path, pending, start + 1h));
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_AppendEndedHour)->Unit(benchmark::kMillisecond);

}  // namespace
