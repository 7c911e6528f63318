// One frame of the main screen as the main loop makes it: drawn from App and diffed against the
// previous frame.
#include <benchmark/benchmark.h>

#include "model/app.h"
#include "term/diff.h"
#include "ui/draw.h"
#include "ui/theme.h"

namespace hostlark {
namespace {

App app_with_hosts(int count) {
    App app;
    app.themes = build_themes();
    for (int i = 0; i < count; ++i) {
        HostConfig h{"host-" + std::to_string(i) + ".example",
                     static_cast<std::uint64_t>(1 + i % 5), "group-" + std::to_string(i % 7),
                     std::nullopt};
        if (i % 3 == 0) h.alias = "alias " + std::to_string(i);
        app.config.hosts.push_back(h);
        HostState s = new_host_state(h);
        s.up = i % 4 != 0;
        s.probed = true;
        s.latency_ms = 10.0 + i % 30;
        for (int k = 0; k < 40; ++k) {
            ++s.checks;
            bool up = (i + k) % 5 != 0;
            s.ups += up;
            s.history.push_back(up ? 12 + k % 9 : 0);
        }
        app.host_states.push_back(std::move(s));
    }
    return app;
}

void draw_and_diff(benchmark::State& state, bool grouped, int hosts = 200,
                   term::Rect area = term::Rect{0, 0, 200, 60},
                   const term::ColourMap& colours = term::TRUE_COLOUR) {
    App app = app_with_hosts(hosts);
    app.grouped = grouped;
    app.sort_mode = SortMode::DownFirst;
    app.show_down_box = true;
    DrawContext ctx{std::chrono::system_clock::now(), false, nullptr};
    term::Buffer previous(area), next(area);
    draw_screen(previous, app, ctx);
    term::WriterState writer;
    (void)term::diff_frames(term::Buffer(), previous, true, writer, colours);
    std::size_t bytes = 0, frames = 0;
    for (auto _ : state) {
        ctx.now += std::chrono::seconds(1);  // the clock changes every frame
        next.reset();
        draw_screen(next, app, ctx);
        std::string out = term::diff_frames(previous, next, false, writer, colours);
        bytes += out.size();
        ++frames;
        benchmark::DoNotOptimize(out);
        std::swap(previous, next);
    }
    state.counters["bytes_per_frame"] = benchmark::Counter(
        static_cast<double>(bytes) / static_cast<double>(std::max<std::size_t>(frames, 1)));
}

void BM_MainScreenFrame200Hosts(benchmark::State& state) {
    draw_and_diff(state, false);
}
void BM_MainScreenFrame200HostsGrouped(benchmark::State& state) {
    draw_and_diff(state, true);
}

// The same frame sent at each depth (0: 24-bit, 1: 256, 2: 16, 3: none), which the writer
// converts colour by colour.
void BM_MainScreenFrame200HostsAtDepth(benchmark::State& state) {
    const auto depth = static_cast<term::ColorDepth>(state.range(0));
    const term::ColourMap colours(depth, terminal_palette(build_themes().front()));
    draw_and_diff(state, false, 200, term::Rect{0, 0, 200, 60}, colours);
}

// The idle program: 20 hosts at 120x40, only the clock changing.
void BM_MainScreenFrame20Hosts(benchmark::State& state) {
    draw_and_diff(state, false, 20, term::Rect{0, 0, 120, 40});
}

// The host list bench/idle.sh runs with: 20 hosts up in one group, each probed once.
App app_like_idle_script() {
    App app;
    app.themes = build_themes();
    for (int i = 1; i <= 20; ++i) {
        HostConfig h{(i < 10 ? "host0" : "host") + std::to_string(i) + ".example", 1, "lab",
                     std::nullopt};
        app.config.hosts.push_back(h);
        HostState s = new_host_state(h);
        s.up = true;
        s.probed = true;
        s.latency_ms = 0.05;
        s.checks = s.ups = 1;
        s.history.push_back(1);
        app.host_states.push_back(std::move(s));
    }
    return app;
}

// The busy program: the selection moves down, down, up, up among 20 hosts at 120x40, one
// frame a key. `bytes_per_key` is what the terminal receives for each move.
void selection_moves(benchmark::State& state, App app) {
    const term::Rect area{0, 0, 120, 40};
    DrawContext ctx{std::chrono::system_clock::now(), false, nullptr};
    term::Buffer previous(area), next(area);
    draw_screen(previous, app, ctx);
    term::WriterState writer;
    (void)term::diff_frames(term::Buffer(), previous, true, writer);
    constexpr std::size_t PATH[] = {1, 2, 1, 0};
    std::size_t step = 0, bytes = 0, frames = 0;
    for (auto _ : state) {
        app.selected = PATH[step++ % std::size(PATH)];
        next.reset();
        draw_screen(next, app, ctx);
        std::string out = term::diff_frames(previous, next, false, writer);
        bytes += out.size();
        ++frames;
        benchmark::DoNotOptimize(out);
        std::swap(previous, next);
    }
    state.counters["bytes_per_key"] = benchmark::Counter(
        static_cast<double>(bytes) / static_cast<double>(std::max<std::size_t>(frames, 1)));
}

void BM_SelectionMove20Hosts(benchmark::State& state) {
    selection_moves(state, app_with_hosts(20));
}
// The same moves over the idle script's hosts, for its bytes per key.
void BM_SelectionMoveIdleScriptHosts(benchmark::State& state) {
    selection_moves(state, app_like_idle_script());
}

BENCHMARK(BM_MainScreenFrame200Hosts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MainScreenFrame200HostsAtDepth)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectionMove20Hosts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectionMoveIdleScriptHosts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MainScreenFrame20Hosts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MainScreenFrame200HostsGrouped)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hostlark
