// Importing a large host list runs on the UI thread: the merge must stay linear in the size
// of the list and of the file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/editing.h"
#include "storage/config.h"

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
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

std::vector<HostConfig> host_list(std::size_t count) {
    std::vector<HostConfig> hosts;
    hosts.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        hosts.push_back(new_host_config("host-" + std::to_string(i) + ".example", 2, "lab", {}));
    return hosts;
}

// A file of `state.range(0)` hosts, half of them already in the list, merged into it.
void BM_ImportHalfKnownHosts(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    BenchDir dir;
    const auto csv = dir.path() / "in.csv";
    std::ofstream(csv, std::ios::binary) << hosts_csv(host_list(count));
    const DataPaths paths = data_paths_in(dir.path());
    for (auto _ : state) {
        state.PauseTiming();
        App app;
        app.config.hosts = host_list(count / 2);
        for (const auto& h : app.config.hosts)
            app.host_states.push_back(new_host_state(h));
        ProbeScheduleData schedule;
        state.ResumeTiming();
        import_hosts(app, csv, schedule, paths);
        if (app.config.hosts.size() != count) state.SkipWithError("hosts were lost");
    }
}

BENCHMARK(BM_ImportHalfKnownHosts)->Arg(20'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hostlark
