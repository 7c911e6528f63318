// The uptime log work of the UI thread: the start-up restore, the compaction check every 5
// seconds, and the history view's read of one host on every frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "monitor/history.h"
#include "monitor/uptime_log.h"
#include "platform/local_time.h"

namespace hostlark {
namespace {

class BenchDir {
  public:
    BenchDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "hostlark-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        path_ = tmpl;
    }
    ~BenchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::filesystem::path log() const { return path_ / "uptime-log.csv"; }

  private:
    std::filesystem::path path_;
};

void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string host_name(std::size_t i) {
    return "host-" + std::to_string(i) + ".example";
}

// The header and LOG_KEEP_ROWS rows: 10001 lines, the most a compaction leaves.
std::string full_log(std::size_t hosts, std::time_t last, std::time_t step) {
    std::string text = std::string(LOG_HEADER) + "\n";
    for (std::size_t i = 0; i < LOG_KEEP_ROWS; ++i) {
        const std::time_t at = last - static_cast<std::time_t>(LOG_KEEP_ROWS - 1 - i) * step;
        text += log_row(platform::format_local(at, platform::TIMESTAMP_FORMAT),
                        host_name(i % hosts), i % 17 != 0, 5.0 + static_cast<double>(i % 40));
    }
    return text;
}

std::vector<HostState> hundred_hosts() {
    std::vector<HostState> hosts;
    for (std::size_t i = 0; i < 100; ++i)
        hosts.push_back(new_host_state({host_name(i), 1, "", {}}));
    return hosts;
}

void BM_RestoreCounters10001Lines100Hosts(benchmark::State& state) {
    BenchDir dir;
    write_text(dir.log(), full_log(100, std::time(nullptr), 30));
    std::vector<HostState> hosts = hundred_hosts();
    for (auto _ : state) {
        reset_counters(hosts);
        auto result = restore_counters(dir.log(), hosts);
        if (!result || hosts[0].checks != 100) state.SkipWithError("restore failed");
    }
}

// The check the main loop makes every few seconds, of a full log it counted before.
void BM_CompactionCheckWithoutRewrite(benchmark::State& state) {
    BenchDir dir;
    write_text(dir.log(), full_log(100, std::time(nullptr), 30));
    std::vector<HostState> hosts = hundred_hosts();
    LogTally tally;
    for (auto _ : state)
        if (compact_log(dir.log(), hosts, tally)) state.SkipWithError("the log was rewritten");
}

// The same check of a log it has not counted yet: after its start, or another program's row.
void BM_CompactionCheckOfAnUncountedLog(benchmark::State& state) {
    BenchDir dir;
    write_text(dir.log(), full_log(100, std::time(nullptr), 30));
    std::vector<HostState> hosts = hundred_hosts();
    for (auto _ : state) {
        LogTally tally;
        if (compact_log(dir.log(), hosts, tally)) state.SkipWithError("the log was rewritten");
    }
}

// One host's 10000 rows spread over the last seven days, read as the 7d view does.
void history_frame(benchmark::State& state, WallClock::time_point now) {
    BenchDir dir;
    write_text(dir.log(), full_log(1, WallClock::to_time_t(now), 604'800 / LOG_KEEP_ROWS));
    const auto range = HistoryRange::Last7d;
    for (auto _ : state) {
        const auto cutoff = std::chrono::floor<std::chrono::seconds>(now) -
                            std::chrono::seconds(history_range_span_s(range));
        auto entries = load_history(dir.log(), host_name(0), now);
        auto stats = history_stats(entries, cutoff);
        auto timeline = build_timeline(entries, cutoff, range);
        if (stats.checks != LOG_KEEP_ROWS) state.SkipWithError("rows were lost");
        benchmark::DoNotOptimize(timeline);
    }
}

void BM_HistoryView7d10000Rows(benchmark::State& state) {
    history_frame(state, WallClock::now());
}

// The same in a zone whose clocks go forward during the week shown (2024-03-31).
void BM_HistoryView7d10000RowsAcrossDstChange(benchmark::State& state) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    history_frame(state, WallClock::from_time_t(1'711'972'800));  // 2024-04-01 12:00 UTC
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

BENCHMARK(BM_RestoreCounters10001Lines100Hosts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompactionCheckWithoutRewrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompactionCheckOfAnUncountedLog)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HistoryView7d10000Rows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HistoryView7d10000RowsAcrossDstChange)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hostlark
