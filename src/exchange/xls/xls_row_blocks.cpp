/*
 * Decodes row-sorted cell records into RowBlocks and passes them to a callback on the calling
 * thread, in sheet order. Small inputs go through one reused block; larger ones go to
 * ParallelDecode. There, workers claim block numbers from an atomic counter and decode into a ring
 * of slots, while run() waits for the next block in order, delivers it and so releases its slot. A
 * block and the one `window_` later share a slot, which is why a worker waits for delivery before
 * writing. One mutex and one condition variable cover the ready marks, the delivered count, the
 * stop flag and the failure.
 */
#include "exchange/xls/xls_row_blocks.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "exchange/xls/xls_cells.h"

namespace zor::xls {

namespace {

// A target, not a limit: a block runs past it to finish its last row.
constexpr std::size_t kCellsPerBlock = 4096;

// Splits the cells into blocks of about kCellsPerBlock, at row boundaries.
std::vector<std::size_t> blockStarts(std::span<const CellRecordAt> cells) {
    // Holds one entry more than there are blocks, so block b spans starts[b] to starts[b + 1].
    // With 10000 cells in rows of ten, the cut at 4096 moves to 4100 and the result is {0, 4100,
    // 8200, 10000}, three blocks. No cells leave just {0}, no blocks.
    std::vector<std::size_t> starts{0};
    std::size_t at = 0;
    while (at < cells.size()) {
        std::size_t end = std::min(cells.size(), at + kCellsPerBlock);
        while (end < cells.size() && cells[end].row == cells[end - 1].row) ++end;
        starts.push_back(end);
        at = end;
    }
    return starts;
}

// `cells` must begin and end at row boundaries, or a row would be delivered in two pieces. `row`
// is a scratch row, emptied after each sheet row so that nothing carries over to the next.
void decodeBlock(CellDecoder& decoder, RowCells& row, std::string_view stream,
                 std::span<const CellRecordAt> cells, RowBlock& out) {
    out.cells.clear();
    out.ends.clear();
    out.sheetRows.clear();
    out.cells.reserve(cells.size());
    for (std::size_t i = 0; i < cells.size();) {
        const std::uint32_t sheetRow = cells[i].row;
        for (; i < cells.size() && cells[i].row == sheetRow; ++i) {
            RecordCursor cursor(stream, cells[i].offset);
            Record r;
            if (cursor.next(r)) decoder.decode(r, row);
        }
        std::span<Cell> filled = row.filled();
        if (!filled.empty()) {
            for (Cell& c : filled) out.cells.push_back(std::move(c));
            // Ends are running totals: sheet rows 0 and 4 yielding three and two cells give ends
            // {3, 5} and sheetRows {1, 5}. A row that yields no cells gets no entry.
            out.ends.push_back(static_cast<std::uint32_t>(out.cells.size()));
            out.sheetRows.push_back(sheetRow + 1);
        }
        row.clear();
    }
}

// Good for one run(): the counters and the stop flag are not reset. `globals`, the stream and the
// cell records are referenced, not copied, and must outlive it.
class ParallelDecode {
  public:
    ParallelDecode(const WorkbookGlobals& globals, std::string_view stream,
                   std::span<const CellRecordAt> cells, const BlockPlan& plan)
        : globals_(globals),
          stream_(stream),
          cells_(cells),
          plan_(plan),
          starts_(blockStarts(cells)),
          count_(starts_.size() - 1),
          window_(plan.threads + 2),
          slots_(window_),
          ready_(count_, 0) {}

    bool run(const std::function<bool(RowBlock&)>& deliver) {
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < plan_.threads; ++t) workers.emplace_back([this] { work(); });
        bool complete = true;
        for (std::size_t b = 0; b < count_; ++b) {
            {
                std::unique_lock lock(mutex_);
                // The failure is part of the condition because a worker that threw will never mark
                // its block ready.
                changed_.wait(lock, [&] { return ready_[b] || failure_; });
                if (failure_) break;
            }
            RowBlock& block = slots_[b % window_];
            complete = deliver(block);
            // The slot keeps its room for the block after next; freeing here
            // would free memory of a worker's heap on this thread.
            block.cells.clear();
            {
                // Once delivered_ moves on, a worker may write to this slot, so the block must be
                // finished with and cleared before this point.
                std::lock_guard lock(mutex_);
                delivered_ = b + 1;
                if (!complete) stop_ = true;
            }
            changed_.notify_all();
            if (!complete) break;
        }
        {
            std::lock_guard lock(mutex_);
            // Wakes workers still waiting for a slot after an early exit; without it the joins
            // below could wait forever.
            stop_ = true;
        }
        changed_.notify_all();
        for (auto& w : workers) w.join();
        // With the workers joined, failure_ can be read without the lock. A failure takes
        // precedence over the return value, even after `deliver` has stopped the work.
        if (failure_) std::rethrow_exception(failure_);
        return complete;
    }

  private:
    // Each worker has its own decoder and scratch row, so decoding itself runs without the lock.
    void work() {
        try {
            CellDecoder decoder(globals_, stream_);
            RowCells row(plan_.columnLimit);
            while (true) {
                // Numbers are handed out in ascending order, so the block run() waits for is
                // claimed before any later one, and its own slot is already free.
                const std::size_t b = next_.fetch_add(1);
                if (b >= count_) return;
                {
                    // Block b goes to the slot of block b - window, once that is delivered.
                    std::unique_lock lock(mutex_);
                    // With three threads the window is five: block 5 waits while delivered_ is 0
                    // and may start in slot 0 once it is 1.
                    changed_.wait(lock, [&] { return stop_ || b < delivered_ + window_; });
                    if (stop_) return;
                }
                decodeBlock(decoder, row, stream_,
                            cells_.subspan(starts_[b], starts_[b + 1] - starts_[b]),
                            slots_[b % window_]);
                {
                    std::lock_guard lock(mutex_);
                    ready_[b] = 1;
                }
                changed_.notify_all();
            }
        } catch (...) {
            std::lock_guard lock(mutex_);
            // The first failure is kept. Other workers finish the block in hand and leave at their
            // next check of stop_.
            if (!failure_) failure_ = std::current_exception();
            stop_ = true;
            changed_.notify_all();
        }
    }

    const WorkbookGlobals& globals_;
    std::string_view stream_;
    std::span<const CellRecordAt> cells_;
    BlockPlan plan_;
    // Members are initialised in declaration order, and count_, window_, slots_ and ready_ build
    // on those before them, so this order must stay.
    std::vector<std::size_t> starts_;
    std::size_t count_;   // blocks
    std::size_t window_;  // blocks decoded ahead of the one delivered
    std::vector<RowBlock> slots_;
    std::vector<char> ready_;
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t delivered_ = 0;
    bool stop_ = false;
    std::exception_ptr failure_;
};

}  // namespace

bool decodeInBlocks(const WorkbookGlobals& globals, std::string_view stream,
                    std::span<const CellRecordAt> cells, const BlockPlan& plan,
                    const std::function<bool(RowBlock&)>& deliver) {
    // Threads are used from 8193 cells upwards. Both paths cut blocks by the same rule, so
    // `deliver` sees the same blocks either way.
    if (plan.threads > 0 && cells.size() > 2 * kCellsPerBlock)
        return ParallelDecode(globals, stream, cells, plan).run(deliver);
    CellDecoder decoder(globals, stream);
    RowCells row(plan.columnLimit);
    RowBlock block;
    for (std::size_t at = 0; at < cells.size();) {
        std::size_t end = std::min(cells.size(), at + kCellsPerBlock);
        while (end < cells.size() && cells[end].row == cells[end - 1].row) ++end;
        decodeBlock(decoder, row, stream, cells.subspan(at, end - at), block);
        if (!deliver(block)) return false;
        at = end;
    }
    return true;
}

}  // namespace zor::xls
