// The Prometheus exposition of a long list: rendering it, and a scrape of the endpoint over
// loopback while another thread, as the UI thread does after each round of outcomes, renders
// and publishes it anew.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "metrics/exposition.h"
#include "metrics/metrics_server.h"

namespace hostlark::metrics {
namespace {

// Hosts of every state, a third with an alias, groups of a dozen, half probed with three echoes
// so that the jitter has a figure, each with a few outcomes counted.
struct Fleet {
    std::vector<HostState> hosts;
    MetricsState counters;
};

Fleet fleet(int count) {
    Fleet out;
    const Confirmed states[] = {Confirmed::Up, Confirmed::Up, Confirmed::Degraded, Confirmed::Down,
                                Confirmed::Pending};
    for (int i = 0; i < count; ++i) {
        HostConfig config{"host-" + std::to_string(i) + ".example", 1,
                          i % 10 == 0 ? "" : "group-" + std::to_string(i % 12), std::nullopt};
        if (i % 3 == 0) config.alias = "Host \"" + std::to_string(i) + "\"";
        HostState state = new_host_state(config);
        state.alert.confirmed = states[i % 5];
        for (int k = 0; k < 10; ++k) {
            state.history.push_back(20);
            state.probes.push_back(i % 2 ? ProbeSample{true, 20, 3, 3, 1.25}
                                         : ProbeSample{true, 20, 1, 1, std::nullopt});
        }
        out.hosts.push_back(std::move(state));
    }
    for (int k = 0; k < 5; ++k) {
        for (const HostState& host : out.hosts) {
            PingOutcome outcome{host.name, "2024-01-01 00:00:00", k % 4 != 0, 20, 3,
                                3,         {19.5, 20, 21.25}};
            record_outcome(out.counters, out.hosts, outcome, 1'700'000'000 + k * 60);
        }
    }
    return out;
}

void BM_RenderExposition1000Hosts(benchmark::State& state) {
    const Fleet hosts = fleet(1000);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = render_exposition(hosts.counters, hosts.hosts, 20);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_RenderExposition1000Hosts)->Unit(benchmark::kMicrosecond);

struct CurlFree {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

std::size_t keep_body(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// One GET of /metrics per iteration on a kept-alive connection, as Prometheus scrapes, while a
// second thread renders and publishes the 1,000 hosts' text every `range(0)` ms (0: without a
// pause, the worst a UI thread could do).
void BM_ScrapeWhilePublishing1000Hosts(benchmark::State& state) {
    const Fleet hosts = fleet(1000);
    auto server = MetricsServer::start(ListenAddress{"127.0.0.1", 0},
                                       render_exposition(hosts.counters, hosts.hosts, 20));
    if (!server) {
        state.SkipWithError(server.error().text.c_str());
        return;
    }
    std::atomic<bool> stop = false;
    std::atomic<long> publishes = 0;
    const auto pause = std::chrono::milliseconds(state.range(0));
    std::thread publisher([&] {
        while (!stop.load()) {
            server->publish(render_exposition(hosts.counters, hosts.hosts, 20));
            ++publishes;
            if (pause.count() > 0) std::this_thread::sleep_for(pause);
        }
    });

    const std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    const std::string url = "http://127.0.0.1:" + std::to_string(server->port()) + "/metrics";
    std::string body;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &keep_body);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    std::size_t bytes = 0;
    for (auto _ : state) {
        body.clear();
        long status = 0;
        if (curl_easy_perform(curl.get()) != CURLE_OK ||
            curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
            status != 200) {
            state.SkipWithError("the scrape failed");
            break;
        }
        bytes = body.size();
    }
    stop = true;
    publisher.join();
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["publishes"] = static_cast<double>(publishes.load());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ScrapeWhilePublishing1000Hosts)
    ->Arg(0)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
}  // namespace hostlark::metrics
