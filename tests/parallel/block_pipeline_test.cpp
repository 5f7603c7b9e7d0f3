#include "parallel/block_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "parallel/side_task.h"

namespace zor {
namespace {

struct Numbered {
    int number = -1;
    std::vector<int> room;  // kept from block to block through recycle()
};

// Blocks of uneven cost, made on the pool, come in the order added, and the
// producer never runs more than `inFlight` blocks ahead of the consumer.
TEST(BlockPipeline, TakesTheBlocksInOrderAndBoundsThoseInFlight) {
    for (unsigned threads : {0u, 1u, 4u}) {
        SCOPED_TRACE(threads);
        WorkerPool pool(threads);
        BlockPipeline<Numbered> pipeline(pool, 3);
        constexpr int kBlocks = 400;
        std::atomic<std::size_t> mostAhead{0};
        SideTask producer([&] {
            for (int i = 0; i < kBlocks; ++i) {
                if (!pipeline.add([i](Numbered& b) {
                        if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
                        b.number = i;
                    }))
                    return;
                mostAhead = std::max(mostAhead.load(), pipeline.pending());
            }
            pipeline.finish();
        });
        std::vector<int> taken;
        Numbered b;
        while (pipeline.next(b)) taken.push_back(b.number);
        producer.join();
        ASSERT_EQ(taken.size(), std::size_t(kBlocks));
        for (int i = 0; i < kBlocks; ++i) ASSERT_EQ(taken[std::size_t(i)], i);
        EXPECT_LE(mostAhead.load(), 3u);
    }
}

// A producer that is its own consumer takes a block whenever there is no room.
TEST(BlockPipeline, OneThreadProducesAndConsumes) {
    WorkerPool pool(2);
    BlockPipeline<Numbered> pipeline(pool, 2);
    std::vector<int> taken;
    Numbered b;
    for (int i = 0; i < 50; ++i) {
        while (!pipeline.hasRoom() && pipeline.next(b)) taken.push_back(b.number);
        if (i % 3 == 0)
            pipeline.add(Numbered{i, {}});  // made already
        else
            pipeline.add([i](Numbered& n) { n.number = i; });
    }
    pipeline.finish();
    while (pipeline.next(b)) taken.push_back(b.number);
    ASSERT_EQ(taken.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(taken[std::size_t(i)], i);
}

// What a job throws, and what the producer reports, reach the consumer in
// their place: every block before comes first.
TEST(BlockPipeline, FailuresComeInTheirPlace) {
    WorkerPool pool(3);
    {
        BlockPipeline<Numbered> pipeline(pool, 4);
        for (int i = 0; i < 3; ++i)
            pipeline.add([i](Numbered& n) {
                if (i == 2) throw std::bad_alloc();
                n.number = i;
            });
        pipeline.finish();
        Numbered b;
        ASSERT_TRUE(pipeline.next(b));
        EXPECT_EQ(b.number, 0);
        ASSERT_TRUE(pipeline.next(b));
        EXPECT_EQ(b.number, 1);
        EXPECT_THROW(pipeline.next(b), std::bad_alloc);
    }
    {
        BlockPipeline<Numbered> pipeline(pool, 4);
        pipeline.add([](Numbered& n) { n.number = 7; });
        pipeline.fail(std::make_exception_ptr(std::runtime_error("inflate")));
        Numbered b;
        ASSERT_TRUE(pipeline.next(b));
        EXPECT_EQ(b.number, 7);
        EXPECT_THROW(pipeline.next(b), std::runtime_error);
    }
}

// After stop() the producer hears of it, the jobs not begun never run and
// none still runs: the caller may free what they use.
TEST(BlockPipeline, StopDropsTheRestAndWaitsForTheRunning) {
    WorkerPool pool(2);
    std::atomic<int> made{0};
    std::atomic<bool> producerHeard{false};
    auto pipeline = std::make_unique<BlockPipeline<Numbered>>(pool, 8);
    SideTask producer([&] {
        for (int i = 0;; ++i)
            if (!pipeline->add([&made, i](Numbered& n) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    n.number = i;
                    made.fetch_add(1);
                })) {
                producerHeard = true;
                return;
            }
    });
    Numbered b;
    ASSERT_TRUE(pipeline->next(b));
    pipeline->stop();
    const int madeAtStop = made.load();
    producer.join();
    EXPECT_TRUE(producerHeard);
    pipeline.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(made.load(), madeAtStop);
    EXPECT_LE(madeAtStop, 1 + 8);
}

// The room of a block handed back goes to a block made later.
TEST(BlockPipeline, RecycledRoomIsUsedAgain) {
    WorkerPool pool(0);
    BlockPipeline<Numbered> pipeline(pool, 2);
    std::vector<std::size_t> roomSeen;
    for (int i = 0; i < 3; ++i) {
        pipeline.add([&roomSeen](Numbered& n) {
            roomSeen.push_back(n.room.capacity());
            n.room.reserve(1000);
        });
        Numbered b;
        ASSERT_TRUE(pipeline.next(b));
        pipeline.recycle(std::move(b));
    }
    ASSERT_EQ(roomSeen.size(), 3u);
    EXPECT_EQ(roomSeen[0], 0u);
    EXPECT_GE(roomSeen[1], 1000u);
    EXPECT_GE(roomSeen[2], 1000u);
}

}  // namespace
}  // namespace zor
