#pragma once
// Blocks made in parallel and taken in order. A producer (one thread) adds
// the jobs that make the blocks, or blocks already made; the pool's threads
// make them; a consumer (one thread, the producer's own or another) takes
// them in the order added. At most `inFlight` blocks are added and not yet
// taken: the producer waits beyond that. A block that no thread has begun when
// the consumer wants it is made by the consumer itself, so the pipeline never
// waits for the pool. What a job throws, or what the producer reports with
// fail(), the consumer gets thrown from next() in its place in the order.
// stop() (and the destructor) drops the jobs not begun and waits for the
// ones running: once it returns no job touches anything of the caller's.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "parallel/worker_pool.h"

namespace zor {

template <class Block>
class BlockPipeline {
  public:
    // Fills the block it is given: a fresh one, or the room of one taken
    // earlier and handed back with recycle().
    using Job = std::function<void(Block&)>;

    BlockPipeline(WorkerPool& pool, std::size_t inFlight)
        : pool_(pool), inFlight_(inFlight < 1 ? 1 : inFlight) {}
    explicit BlockPipeline(WorkerPool& pool) : BlockPipeline(pool, pool.blocksInFlight()) {}
    ~BlockPipeline() { stop(); }
    BlockPipeline(const BlockPipeline&) = delete;
    BlockPipeline& operator=(const BlockPipeline&) = delete;

    // Producer side ---------------------------------------------------------

    // Adds the job of the next block, waiting for room; false once stopped.
    bool add(Job job) {
        auto slot = std::make_shared<Slot>();
        slot->job = std::move(job);
        if (!append(slot)) return false;
        try {
            pool_.submit([this, slot] {
                if (slot->claim()) make(*slot);
            });
        } catch (...) {  // no room in the queue: the consumer makes it
        }
        return true;
    }
    // Adds a block made already, in its place in the order.
    bool add(Block made) {
        auto slot = std::make_shared<Slot>();
        slot->block = std::move(made);
        slot->state.store(Slot::kDone, std::memory_order_relaxed);
        return append(slot);
    }
    // No more blocks: next() returns false after the last.
    void finish() { end(nullptr); }
    // The producer failed: next() throws `failure` after the blocks before it.
    void fail(std::exception_ptr failure) { end(std::move(failure)); }
    // Whether add() would not wait (for a producer that is its own consumer).
    bool hasRoom() const {
        std::lock_guard lock(mutex_);
        return waiting_.size() < inFlight_;
    }
    // Blocks added and not yet taken.
    std::size_t pending() const {
        std::lock_guard lock(mutex_);
        return waiting_.size();
    }

    // Consumer side ---------------------------------------------------------

    // Takes the next block in order into `out`; false at the end or once
    // stopped. Throws what its job threw, or the producer's failure.
    bool next(Block& out) {
        std::shared_ptr<Slot> slot;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopped_ || ended_ || !waiting_.empty(); });
            if (waiting_.empty()) {
                if (!stopped_ && failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
                return false;
            }
            slot = std::move(waiting_.front());
            waiting_.pop_front();
        }
        changed_.notify_all();
        if (slot->claim())
            make(*slot);
        else
            slot->waitDone();
        if (slot->failure) std::rethrow_exception(slot->failure);
        out = std::move(slot->block);
        return true;
    }
    // Hands a block done with back, its room for a block to come (buffers
    // that would otherwise grow again and fault their pages in).
    void recycle(Block&& spent) {
        std::lock_guard lock(spareMutex_);
        if (spares_.size() < inFlight_) spares_.push_back(std::move(spent));
    }
    // The producer's add() returns false from now on; blocks not taken are
    // dropped, those being made waited for.
    void stop() {
        std::deque<std::shared_ptr<Slot>> left;
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
            left.swap(waiting_);
        }
        changed_.notify_all();
        for (auto& slot : left)
            if (slot->claim())
                slot->job = nullptr;  // (what it holds goes now, not with the pool's copy)
            else
                slot->waitDone();
    }

  private:
    struct Slot {
        static constexpr int kWaiting = 0, kRunning = 1, kDone = 2;
        std::atomic<int> state{kWaiting};
        Job job;
        Block block;
        std::exception_ptr failure;

        bool claim() {
            int expected = kWaiting;
            return state.compare_exchange_strong(expected, kRunning, std::memory_order_acq_rel);
        }
        void waitDone() {
            for (int s = state.load(std::memory_order_acquire); s != kDone;
                 s = state.load(std::memory_order_acquire))
                state.wait(s, std::memory_order_acquire);
        }
    };

    bool append(const std::shared_ptr<Slot>& slot) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopped_ || waiting_.size() < inFlight_; });
            if (stopped_) return false;
            waiting_.push_back(slot);
        }
        changed_.notify_all();
        return true;
    }

    void end(std::exception_ptr failure) {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
            failure_ = std::move(failure);
        }
        changed_.notify_all();
    }

    // Runs a claimed slot's job, on a worker or on the consumer.
    void make(Slot& slot) {
        try {
            slot.block = spare();
            slot.job(slot.block);
        } catch (...) {
            slot.failure = std::current_exception();
        }
        slot.job = nullptr;
        slot.state.store(Slot::kDone, std::memory_order_release);
        slot.state.notify_all();
    }

    Block spare() {
        std::lock_guard lock(spareMutex_);
        if (spares_.empty()) return Block{};
        Block room = std::move(spares_.back());
        spares_.pop_back();
        return room;
    }

    WorkerPool& pool_;
    const std::size_t inFlight_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Slot>> waiting_;  // added, not yet taken
    bool stopped_ = false, ended_ = false;
    std::exception_ptr failure_;  // the producer's
    std::mutex spareMutex_;
    std::vector<Block> spares_;
};

}  // namespace zor
