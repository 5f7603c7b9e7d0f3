/*
 * Runs the work on a new thread, storing any exception before done_ is set and setting done_
 * before whenDone_ runs, so a woken waiter finds done() true.
 */
#include "parallel/side_task.h"

#include <utility>

namespace zor {

SideTask::SideTask(std::function<void()> work, std::function<void()> whenDone)
    : work_(std::move(work)), whenDone_(std::move(whenDone)) {
    thread_ = std::thread([this] {
        try {
            work_();
        } catch (...) {
            failure_ = std::current_exception();
        }
        done_.store(true, std::memory_order_release);
        try {
            if (whenDone_) whenDone_();
        } catch (...) {  // the waiter looks at done() too, only later
        }
    });
}

SideTask::~SideTask() {
    if (thread_.joinable()) thread_.join();
}

void SideTask::join() {
    // Once joined, failure_ can be read without a lock.
    if (thread_.joinable()) thread_.join();
    if (std::exception_ptr failure = std::exchange(failure_, nullptr))
        std::rethrow_exception(failure);
}

}  // namespace zor
