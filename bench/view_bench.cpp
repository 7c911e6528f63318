// The host list view the main screen builds on every frame.
#include <benchmark/benchmark.h>

#include "model/view.h"

namespace hostlark {
namespace {

std::vector<HostState> hosts(int count) {
    std::vector<HostState> out;
    for (int i = 0; i < count; ++i) {
        // Scrambled so that sorting has work to do.
        const int key = (i * 7919) % count;
        HostConfig h{"host-" + std::to_string(key) + ".example", 1,
                     i % 10 == 0 ? "" : "group-" + std::to_string(i % 12), std::nullopt};
        if (i % 3 == 0) h.alias = "alias " + std::to_string(key);
        HostState s = new_host_state(h);
        s.up = i % 4 != 0;
        s.probed = true;
        out.push_back(std::move(s));
    }
    return out;
}

void BM_BuildViewGroupedByName1000Hosts(benchmark::State& state) {
    const auto states = hosts(1000);
    for (auto _ : state) {
        auto rows = build_view(states, true, std::nullopt, SortMode::Name);
        benchmark::DoNotOptimize(rows);
    }
}

BENCHMARK(BM_BuildViewGroupedByName1000Hosts)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hostlark
