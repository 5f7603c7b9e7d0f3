#pragma once
// zor-cli load on the server stores its students with one COPY (copy_rows.h)
// begun while it still reads the file: a thread of its own reads the file a
// second time, as a stream, and sends each student as the save would, inside
// a transaction left open. The save commits it only when the rows it stores
// are exactly those sent, line for line in the same order; otherwise (rows
// the check set aside, merged cells, a read that failed) the copy is given
// up, nothing of it stored, and the save goes its usual way. The server then
// stores the rows while the file is read and checked, instead of after.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <thread>

#include "data/rows/row_buffer.h"
#include "data/store/copy_layout.h"
#include "data/store/postgres_copy.h"
#include "data/store/views.h"
#include "data/text/value.h"

namespace zor {

class Transaction;
struct PendingWrite;

class EarlyCopy {
  public:
    // Gives each student of the file, the table's columns in table order, to
    // `student`; false from it stops the read. True when the whole file was read.
    using Reader =
        std::function<bool(const std::function<bool(std::span<const TextView>)>& student)>;

    // Starts the read and the copy of the rows `def`'s save writes (with
    // `what`); nothing is started when `trans` has no copySettings.
    EarlyCopy(Transaction& trans, const ViewDef& def, const PendingWrite& what, Reader read);
    // Stops the read and gives the copy up, unless finish() committed it.
    ~EarlyCopy();
    EarlyCopy(const EarlyCopy&) = delete;
    EarlyCopy& operator=(const EarlyCopy&) = delete;

    enum class Outcome {
        Committed,  // exactly these rows, stored and committed
        Refused,    // exactly these rows, which the server refused: nothing stored
        Different,  // not these rows (or no copy): given up, nothing stored
    };
    // Waits for the read to end, then compares what was sent with the lines
    // of `rows`' rows `fresh` in that order.
    Outcome finish(const RowBuffer& rows, std::span<const std::size_t> fresh);
    // Stops the read and ends the copy, nothing of it stored: before the save
    // writes the same keys another way, which would wait on them otherwise.
    void giveUp();

  private:
    // What went out: its lines' bytes, their CRC-64 and the rows.
    struct Sent {
        std::uint64_t crc = 0;
        std::size_t bytes = 0;
        std::size_t rows = 0;
        void add(std::string_view part);
        bool operator==(const Sent&) const = default;
    };
    void run(const CopySettings& settings, const std::string& session, const Reader& read);

    const ViewDef& def_;
    std::optional<CopyLayout> layout_;
    std::unique_ptr<PostgresLink> link_;
    Sent sent_;
    bool sentWhole_ = false;  // every student read and sent
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace zor
