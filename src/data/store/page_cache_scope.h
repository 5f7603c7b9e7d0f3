#pragma once
// SQLite's page cache at a size of its own for one piece of work, put back
// after. The connection keeps tens of megabytes of cache for saves that read
// and then write every student; work that passes through pages once (a list's
// read, new rows appended in key order) would only fill it with pages no one
// reads again, on top of the rows the program holds.
#include <string>

namespace zor {

class Transaction;

// The size for a read outside a transaction that passes through the pages once.
inline constexpr int kSinglePassCacheKib = 1024;

class PageCacheScope {
  public:
    // Does nothing on other stores, or when the size cannot be read.
    PageCacheScope(Transaction& trans, int kibibytes);
    // Puts the size back, keeping the outcome (SQLCode, SQLErrText) of the
    // work done in between.
    ~PageCacheScope();
    PageCacheScope(const PageCacheScope&) = delete;
    PageCacheScope& operator=(const PageCacheScope&) = delete;

  private:
    Transaction& trans_;
    std::string restore_;
};

}  // namespace zor
