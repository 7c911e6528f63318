/*
 * Runs a set number of probes per host on a few threads that share one `Rounds`. Each thread picks
 * a host under the mutex, reserves a start time, probes with the mutex released, then stores the
 * result and wakes the others. The caller starts the threads, joins them and takes the results; if
 * one fails to start, it stops the rest and returns nothing.
 */
#include "monitor/probe_rounds.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/thread.h"

namespace hostlark {
namespace {

struct Rounds {
    Rounds(std::span<const HostConfig> hosts, const ProbeFunction& probe,
           ProbeRoundsSettings settings)
        : hosts(hosts),
          probe(probe),
          settings(settings),
          results(hosts.size()),
          probing(hosts.size(), false),
          left(hosts.size() * settings.rounds) {}

    std::span<const HostConfig> hosts;
    const ProbeFunction& probe;
    ProbeRoundsSettings settings;

    // Guards the fields below while the threads run; after the joins the caller takes `results`
    // without it.
    std::mutex mutex;
    std::condition_variable finished_one;
    std::vector<std::vector<ProbeResult>> results;
    std::vector<bool> probing;
    // Probes not yet finished, running ones included, so it reaches 0 only once the last result is
    // stored.
    std::size_t left;
    MonotonicClock::time_point next_start = MonotonicClock::now();
    bool stopped = false;
};

// The host with the fewest rounds done that has rounds left and is not being probed.
std::optional<std::size_t> next_host(const Rounds& r) {
    std::optional<std::size_t> pick;
    for (std::size_t i = 0; i < r.hosts.size(); ++i) {
        if (r.probing[i] || r.results[i].size() >= r.settings.rounds) continue;
        if (!pick || r.results[i].size() < r.results[*pick].size()) pick = i;
    }
    return pick;
}

void slot_loop(Rounds& r) {
    std::unique_lock lock(r.mutex);
    while (!r.stopped && r.left > 0) {
        const auto pick = next_host(r);
        if (!pick) {
            // What is left is being probed by other slots; one of them may free a host.
            r.finished_one.wait(lock);
            continue;
        }
        r.probing[*pick] = true;
        // The start is reserved before the mutex is released, so that slots space out: with a gap
        // of 50 ms, two slots arriving at 0 get 0 and 50.
        const auto start = std::max(MonotonicClock::now(), r.next_start);
        r.next_start = start + r.settings.start_gap;
        lock.unlock();
        std::this_thread::sleep_until(start);
        ProbeResult result = r.probe(r.hosts[*pick]);
        lock.lock();
        r.results[*pick].push_back(std::move(result));
        r.probing[*pick] = false;
        --r.left;
        // All are woken, as the last result must end every waiting slot, not just one.
        r.finished_one.notify_all();
    }
}

}  // namespace

std::optional<std::vector<std::vector<ProbeResult>>> probe_rounds(std::span<const HostConfig> hosts,
                                                                  const ProbeFunction& probe,
                                                                  ProbeRoundsSettings settings) {
    Rounds rounds(hosts, probe, settings);
    // More slots than hosts would only wait: a host is never probed twice at once.
    const std::size_t slots = std::min(std::max<std::size_t>(settings.slots, 1), hosts.size());
    std::vector<std::thread> threads;
    threads.reserve(slots);
    bool started = true;
    for (std::size_t i = 0; i < slots && started; ++i) {
        auto thread = platform::start_thread([&rounds] { slot_loop(rounds); });
        if (thread)
            threads.push_back(std::move(*thread));
        else
            started = false;
    }
    if (!started) {
        std::lock_guard lock(rounds.mutex);
        rounds.stopped = true;
        rounds.finished_one.notify_all();
    }
    // The threads hold a reference to `rounds`, so they must end before it goes out of scope,
    // after a failed start too.
    for (auto& thread : threads)
        thread.join();
    if (!started) return std::nullopt;
    return std::move(rounds.results);
}

}  // namespace hostlark
