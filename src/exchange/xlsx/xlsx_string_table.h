#pragma once
// The shared strings of a workbook as the sheet's readers see them. The table
// may be read while it is still being filled: its strings come in stretches
// on one thread, and a reader asking for one not yet there waits for it, or
// for the end of the table. So the sheet is read while the strings are.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "exchange/xlsx/xlsx_workbook_parts.h"

namespace zor::xlsx {

class SharedStringTable {
  public:
    SharedStringTable();

    // Filling, on one thread ------------------------------------------------

    // Puts a stretch of strings after those there; empty, or the fault when
    // the table grows past its limit. Readers see strings in stretches of at
    // least `kMinStretch` bytes of text (the table has room for only so many
    // stretches): shorter ones wait to be joined with the next.
    std::string add(SharedStrings&& stretch);
    // The table is complete (when `fault` is empty) or failed: no reader
    // waits any more.
    void finish(std::string fault = {});
    // Whether the readers want no more strings (the read was cancelled):
    // the filling may stop and finish with kNotWanted.
    bool wanted() const { return !unwanted_.load(std::memory_order_relaxed); }
    static constexpr const char* kNotWanted = "\x01";

    // Reading, on any thread -------------------------------------------------

    // No more strings are wanted.
    void stopFilling() { unwanted_.store(true, std::memory_order_relaxed); }

    // String `i`; waits while the table is being filled and has not got it
    // yet. None when the table ended before it.
    std::optional<std::string_view> find(std::size_t i) const;
    // Whether the table failed (then no string of it may be trusted).
    bool failed() const { return failed_.load(std::memory_order_acquire); }
    // After finish(), or once failed().
    const std::string& fault() const { return fault_; }

    static constexpr std::size_t kMinStretch = 1u << 20;

  private:
    void publish(bool atEnd);

    // Never moved once a reader may look: each slot is written before the
    // count that shows it.
    std::unique_ptr<SharedStrings[]> stretches_;
    std::unique_ptr<std::size_t[]> ends_;  // the index after each stretch's last string
    std::size_t capacity_;
    std::atomic<std::size_t> published_{0};  // stretches
    std::atomic<bool> finished_{false}, failed_{false}, unwanted_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable grew_;

    SharedStrings held_;        // strings not yet published
    std::size_t heldFrom_ = 0;  // the index of the first of them
    std::size_t bytes_ = 0;
    std::string fault_;
};

}  // namespace zor::xlsx
