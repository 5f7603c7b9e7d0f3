#include "parallel/worker_pool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace zor {
namespace {

// The pool follows the process's CPU mask, not the machine's count: under a
// mask of one CPU it says one, whatever the machine holds.
TEST(UsableCpus, FollowsTheAffinityMask) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(usableCpus(), static_cast<unsigned>(CPU_COUNT(&saved)));
    int first = 0;
    while (!CPU_ISSET(first, &saved)) ++first;
    // On a thread of its own: the mask of the test's main thread stays as it was.
    unsigned underOne = 0;
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        if (sched_setaffinity(0, sizeof one, &one) == 0) underOne = usableCpus();
    }).join();
    EXPECT_EQ(underOne, 1u);
}

TEST(WorkerPool, RunsEveryTaskOnItsThreads) {
    WorkerPool pool(3);
    EXPECT_EQ(pool.threads(), 3u);
    EXPECT_EQ(pool.blocksInFlight(), WorkerPool::kFewestInFlight);
    EXPECT_EQ(WorkerPool(20).blocksInFlight(), 22u);
    std::atomic<int> ran{0};
    for (int i = 0; i < 1000; ++i) pool.submit([&] { ran.fetch_add(1); });
    for (int wait = 0; ran.load() < 1000 && wait < 5000; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(ran.load(), 1000);
}

// A pool that got no thread drops its tasks instead of keeping them forever:
// the pipeline's consumers make such blocks themselves.
TEST(WorkerPool, WithoutThreadsKeepsNothing) {
    WorkerPool pool(0);
    EXPECT_EQ(pool.threads(), 0u);
    auto held = std::make_shared<int>(1);
    pool.submit([held] {});
    EXPECT_EQ(held.use_count(), 1);
}

// Closing the pool waits for the task that runs and drops the rest.
TEST(WorkerPool, ClosingDropsTasksNotBegun) {
    std::atomic<int> ran{0};
    std::atomic<bool> begun{false}, release{false};
    std::thread releaser;
    {
        WorkerPool pool(1);
        pool.submit([&] {
            begun = true;
            while (!release) std::this_thread::yield();
            ran.fetch_add(1);
        });
        for (int i = 0; i < 10; ++i) pool.submit([&] { ran.fetch_add(100); });
        while (!begun) std::this_thread::yield();
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            release = true;
        });
    }
    releaser.join();
    EXPECT_EQ(ran.load(), 1);
}

}  // namespace
}  // namespace zor
