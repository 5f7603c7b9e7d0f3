#pragma once
// Gives the pages of a mapped file back behind the reader, a few megabytes at
// a time, so that a file of any size costs little memory; a page touched
// again comes back from the page cache.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>

namespace zor {

class PageRelease {
  public:
    explicit PageRelease(const char* base) : base_(base), released_(base) {}
    void before(const char* p) {
        if (p - released_ < kStep) return;
        const auto page = static_cast<std::ptrdiff_t>(::sysconf(_SC_PAGESIZE));
        const char* upTo = base_ + (p - base_) / page * page;
        ::madvise(const_cast<char*>(released_), static_cast<std::size_t>(upTo - released_),
                  MADV_DONTNEED);
        released_ = upTo;
    }
    // For a second pass from the start.
    void restart() { released_ = base_; }

  private:
    static constexpr std::ptrdiff_t kStep = 4 << 20;
    const char* base_;
    const char* released_;
};

}  // namespace zor
