#pragma once
// Sends the parts of a COPY ... FROM STDIN on a thread of its own, so that the
// next part is made while the server stores the last: with one thread for
// both, the server would wait for each part to be made, and the part's maker
// for the server to take the last.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace zor {

class PostgresLink;

class CopySender {
  public:
    // `link` has begun its copy; it is the sender's alone until finish().
    explicit CopySender(PostgresLink& link);
    ~CopySender();
    CopySender(const CopySender&) = delete;
    CopySender& operator=(const CopySender&) = delete;

    // Hands a part over, waiting while a few are still to go; false once a
    // send failed (the rest is then of no use).
    bool send(std::string part);
    // Waits until every part handed over is sent; true when all went.
    bool finish();

  private:
    void run();

    PostgresLink& link_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> parts_;
    bool closed_ = false;
    bool failed_ = false;
    std::thread thread_;
};

}  // namespace zor
