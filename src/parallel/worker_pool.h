#pragma once
// The threads that parse and decode the blocks of a large workbook: one pool
// for the whole program, as many threads as the process may use CPUs. A task
// in the pool never waits for a task of the pool: whoever waits for a block
// that no thread has begun makes it itself (block_pipeline.h), so a busy or
// empty pool slows the work down but never stops it. A task may wait for work
// that goes on without the pool (a sheet's block for the strings that the
// strings' own reader publishes). Work that waits for blocks (a producer, a
// window command) runs on a thread of its own (side_task.h).
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zor {

// The CPUs this process may run on (its affinity mask, which a container or
// `taskset` narrows; the machine's count says nothing about that), at least 1.
unsigned usableCpus();

class WorkerPool {
  public:
    // Starts up to `threads` threads; fewer when the system has none to spare.
    explicit WorkerPool(unsigned threads);
    // Tasks not begun are dropped; those running are waited for.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The program's pool, usableCpus() threads, started at its first use.
    static WorkerPool& shared();

    unsigned threads() const { return static_cast<unsigned>(threads_.size()); }
    // How many blocks a pipeline keeps made and not yet taken: one a thread
    // keeps them all busy, two more cover the consumer's own pace. On few
    // CPUs a sheet's blocks wait for their strings and the consumer for its
    // sink a while now and then: ten at least keep the inflating thread going
    // meanwhile (on two CPUs a million rows read 20 % slower with four). Each
    // block in flight holds its text and what was made of it (a few hundred
    // kilobytes to two megabytes), so memory stays small.
    std::size_t blocksInFlight() const {
        return std::max<std::size_t>(threads_.size() + 2, kFewestInFlight);
    }
    static constexpr std::size_t kFewestInFlight = 10;

    // Queues `task`; it must not wait for other tasks. Throws std::bad_alloc
    // when the queue cannot grow.
    void submit(std::function<void()> task);

  private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace zor
