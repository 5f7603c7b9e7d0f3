/*
 * Passes parts from the caller to one sending thread through a bounded queue: send() adds them
 * under the mutex, run() takes them out in order, and changed_ wakes either side. A failed write
 * sets failed_, which stops both.
 */
#include "data/store/copy_sender.h"

#include "data/store/postgres_copy.h"

namespace zor {

namespace {
// Parts waiting at most: a few megabytes ahead of the server.
constexpr std::size_t kPartsAhead = 8;
}  // namespace

// thread_ is declared last, so the mutex, queue and flags exist before run() uses them.
CopySender::CopySender(PostgresLink& link) : link_(link), thread_([this] { run(); }) {}

CopySender::~CopySender() { finish(); }

bool CopySender::send(std::string part) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return failed_ || parts_.size() < kPartsAhead; });
    if (failed_) return false;
    parts_.push_back(std::move(part));
    changed_.notify_all();
    return true;
}

bool CopySender::finish() {
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    return !failed_;
}

void CopySender::run() {
    while (true) {
        std::string part;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return closed_ || !parts_.empty(); });
            if (parts_.empty()) return;  // closed, all sent
            part = std::move(parts_.front());
            parts_.pop_front();
            changed_.notify_all();
        }
        // Sent without the lock, so send() can queue the next part meanwhile.
        if (!link_.putCopyData(part)) {
            const std::lock_guard lock(mutex_);
            failed_ = true;
            parts_.clear();
            changed_.notify_all();
            return;
        }
    }
}

}  // namespace zor
