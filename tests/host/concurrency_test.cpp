/*
 * Every export from many threads at once: no shared state, so each thread
 * sees exactly the bits that a single-threaded caller sees.
 */
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "module_under_test.h"

namespace {

TEST(Concurrency, ThreadsCallingAllExportsGetIdenticalBits)
{
    tovrane::Module module;
    std::string error;
    ASSERT_TRUE(module.Open(TOVRANE_MODULE_PATH, &error)) << error;
    const auto calls = tovrane::test::StabilityCalls();
    const auto expected = tovrane::test::ResultBits(module.api(), calls);

    const unsigned threadCount = std::max(16u, std::thread::hardware_concurrency());
    constexpr int kRounds = 2000;
    std::atomic<unsigned> ready{0};
    std::atomic<bool> go{false};
    std::vector<int> mismatches(threadCount, 0);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (!go.load()) std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                /* Each thread walks the table from its own offset, so that
                 * different exports run at the same moment. */
                for (std::size_t k = 0; k < calls.size(); ++k) {
                    const std::size_t i = (k + t) % calls.size();
                    if (Bits(tovrane::test::Invoke(module.api(), calls[i])) != expected[i])
                        ++mismatches[t];
                }
            }
        });
    }
    while (ready.load() < threadCount) std::this_thread::yield();
    go.store(true);
    for (auto &thread : threads) thread.join();
    for (unsigned t = 0; t < threadCount; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

} // namespace
