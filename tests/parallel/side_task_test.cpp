#include "parallel/side_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>

namespace zor {
namespace {

TEST(SideTask, JoinShowsWhatTheWorkWroteAndWhenItEnded) {
    int written = 0;
    std::atomic<int> woken{0};
    SideTask task([&] { written = 42; }, [&] { woken.fetch_add(1); });
    task.join();
    EXPECT_TRUE(task.done());
    EXPECT_EQ(written, 42);
    EXPECT_EQ(woken.load(), 1);
}

// The failure comes to the thread that waits, once; the one who woke it
// still hears of the end.
TEST(SideTask, CarriesTheWorksFailureToTheWaiter) {
    std::atomic<int> woken{0};
    SideTask task([] { throw std::bad_alloc(); }, [&] { woken.fetch_add(1); });
    EXPECT_THROW(task.join(), std::bad_alloc);
    EXPECT_EQ(woken.load(), 1);
    EXPECT_NO_THROW(task.join());
}

TEST(SideTask, AFailureNobodyAskedForEndsNothing) {
    {
        SideTask task([] { throw std::runtime_error("dropped"); });
    }
    SUCCEED();
}

}  // namespace
}  // namespace zor
