#include "platform/rw_lock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace hostlark {
namespace {

// Writers keep two counters equal under the exclusive lock; readers check them under the
// shared one. A lock that lets a reader in during a write, or two writers at once, shows as
// a torn pair or a lost increment. (The toolchain's std::shared_mutex failed both ways.)
TEST(RwLock, HoldsUnderContention) {
    constexpr int WRITERS = 2, READERS = 2, ROUNDS = 20000;
    platform::RwLock lock;
    long first = 0, second = 0;
    std::vector<long> torn(READERS, 0);
    std::vector<std::thread> threads;
    for (int w = 0; w < WRITERS; ++w)
        threads.emplace_back([&] {
            for (int i = 0; i < ROUNDS; ++i) {
                std::unique_lock guard(lock);
                ++first;
                std::this_thread::yield();
                ++second;
            }
        });
    for (int r = 0; r < READERS; ++r)
        threads.emplace_back([&, r] {
            for (int i = 0; i < ROUNDS; ++i) {
                std::shared_lock guard(lock);
                if (first != second) ++torn[r];
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(first, WRITERS * ROUNDS);
    EXPECT_EQ(second, WRITERS * ROUNDS);
    for (long n : torn)
        EXPECT_EQ(n, 0);
}

TEST(RwLock, ReadersShareIt) {
    platform::RwLock lock;
    std::shared_lock outer(lock);
    // Another thread takes the shared lock while this one holds it; were it exclusive, the
    // join would never return.
    bool entered = false;
    std::thread reader([&] {
        std::shared_lock inner(lock);
        entered = true;
    });
    reader.join();
    EXPECT_TRUE(entered);
}

}  // namespace
}  // namespace hostlark
