#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "monitor/history.h"
#include "platform/local_time.h"
#include "term/buffer.h"
#include "ui/draw.h"
#include "ui/theme.h"

namespace {

using namespace hostlark;

// A frame of the history view over its host's rows of a full log (10000 rows right after a
// compaction); the rows are read once, as the program does when the view opens.
void BM_DrawHistoryView(benchmark::State& st) {
    const auto path = std::filesystem::temp_directory_path() / "hostlark-bench-uptime-log.csv";
    const auto now = std::chrono::system_clock::now();
    {
        std::ofstream out(path);
        out << "Timestamp,Host,Status,LatencyMs\n";
        for (int i = 0; i < 10000; ++i) {
            auto at = now - std::chrono::seconds(60 * (10000 - i));
            out << platform::format_local(at, platform::TIMESTAMP_FORMAT) << ",10.0.0." << (i % 10)
                << "," << (i % 9 ? "UP,12" : "DOWN,") << "\n";
        }
    }
    Config config;
    std::vector<HostState> states;
    for (int i = 0; i < 10; ++i) {
        config.hosts.push_back(HostConfig{"10.0.0." + std::to_string(i), 2, "lan", std::nullopt});
        states.push_back(new_host_state(config.hosts.back()));
    }
    App app = make_app(std::move(config), std::move(states), build_themes());
    app.mode = mode::History{1, HistoryRange::Last7d};
    term::Buffer frame(term::Rect{0, 0, 160, 50});
    HostHistory kept;
    kept.rows = load_history(path, "10.0.0.1", now);
    DrawContext ctx{now, true, &kept};
    for (auto _ : st) {
        frame.reset();
        draw_screen(frame, app, ctx);
        benchmark::DoNotOptimize(frame.cells().data());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_DrawHistoryView);

}  // namespace
