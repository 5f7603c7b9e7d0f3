#pragma once
// Work that runs beside the calling thread on a thread of its own: the
// inflating half of a block pipeline, the shared strings read alongside a
// sheet, a window command's long work. Whatever the work throws is kept and
// thrown again by join() on the thread that waits for it, so a failure there
// (out of memory, above all) reaches the one who can report it.
#include <atomic>
#include <exception>
#include <functional>
#include <thread>

namespace zor {

class SideTask {
  public:
    // Starts `work`; `whenDone` runs on the same thread right after it (and
    // after a failure), to wake the waiter. Throws std::system_error when no
    // thread can be had; the caller then does the work itself or refuses it.
    explicit SideTask(std::function<void()> work, std::function<void()> whenDone = {});
    // Waits for the work; a failure nobody asked for is dropped.
    ~SideTask();
    SideTask(const SideTask&) = delete;
    SideTask& operator=(const SideTask&) = delete;

    // The work has ended (what it wrote is then visible to the caller).
    bool done() const { return done_.load(std::memory_order_acquire); }
    // Waits for the work and throws what it threw, once.
    void join();

  private:
    std::function<void()> work_, whenDone_;
    std::exception_ptr failure_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace zor
