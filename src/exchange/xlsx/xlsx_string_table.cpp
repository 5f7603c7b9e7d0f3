/*
 * Holds the shared strings in stretches that one thread fills while others read. Strings gather in
 * `held_` until there is enough text, then move into the next free slot, and only after that does
 * `published_` rise. Readers look only at slots below that count, and sleep on `grew_` until their
 * string or the end arrives.
 */
#include "exchange/xlsx/xlsx_string_table.h"

#include <algorithm>

namespace zor::xlsx {

namespace {

// Each published stretch but the last holds at least kMinStretch bytes of
// text, and the text is at most kMaxSharedStringBytes: this many slots do.
constexpr std::size_t kSlots = kMaxSharedStringBytes / SharedStringTable::kMinStretch + 2;

}  // namespace

SharedStringTable::SharedStringTable()
    : stretches_(std::make_unique<SharedStrings[]>(kSlots)),
      ends_(std::make_unique<std::size_t[]>(kSlots)),
      capacity_(kSlots) {}

std::string SharedStringTable::add(SharedStrings&& stretch) {
    // Checked before anything changes. The fault is only returned here: readers learn of it when
    // it is passed to finish().
    if (bytes_ + stretch.textBytes() > kMaxSharedStringBytes)
        return "共享字符串超过 256 MiB，拒绝读取";
    bytes_ += stretch.textBytes();
    held_.append(std::move(stretch));
    // Stretches of 600 and 500 KiB go out as one, when the second lifts the sum over 1 MiB.
    if (held_.textBytes() >= kMinStretch) publish(false);
    return {};
}

void SharedStringTable::publish(bool atEnd) {
    if (held_.count() == 0) return;
    const std::size_t n = published_.load(std::memory_order_relaxed);
    // (cannot run out: see kSlots; were it to, the rest would stay held to the end)
    if (n + 1 >= capacity_ && !atEnd) return;
    heldFrom_ += held_.count();
    stretches_[n] = std::move(held_);
    held_ = SharedStrings{};
    ends_[n] = heldFrom_;
    {
        // Taking the lock keeps a reader from missing the wake-up between its check and its sleep.
        std::lock_guard lock(mutex_);
        published_.store(n + 1, std::memory_order_release);
    }
    grew_.notify_all();
}

void SharedStringTable::finish(std::string fault) {
    // After a fault the held strings are not published.
    if (fault.empty()) publish(true);
    {
        std::lock_guard lock(mutex_);
        fault_ = std::move(fault);
        // `fault_` is set first, so a reader that sees `failed_` may read it.
        if (!fault_.empty()) failed_.store(true, std::memory_order_release);
        finished_.store(true, std::memory_order_release);
    }
    grew_.notify_all();
}

std::optional<std::string_view> SharedStringTable::find(std::size_t i) const {
    std::size_t n = published_.load(std::memory_order_acquire);
    if (n == 0 || ends_[n - 1] <= i) {
        if (!finished_.load(std::memory_order_acquire)) {
            std::unique_lock lock(mutex_);
            grew_.wait(lock, [&] {
                n = published_.load(std::memory_order_acquire);
                return (n > 0 && ends_[n - 1] > i) || finished_.load(std::memory_order_acquire);
            });
        }
        // Loaded again, as the last stretch may have come between the first load and the sight of
        // `finished_`.
        n = published_.load(std::memory_order_acquire);
        if (n == 0 || ends_[n - 1] <= i) return std::nullopt;
    }
    // With ends 100 and 150, string 100 falls in slot 1, at position 0.
    const std::size_t k =
        static_cast<std::size_t>(std::upper_bound(ends_.get(), ends_.get() + n, i) - ends_.get());
    const std::size_t first = k == 0 ? 0 : ends_[k - 1];
    return stretches_[k].at(i - first);
}

}  // namespace zor::xlsx
