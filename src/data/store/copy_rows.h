#pragma once
// The shared server's bulk paths through COPY (postgres_copy.h), on a
// connection of its own beside the transaction's: a save's many new rows, and
// a whole list read. Either says when it could not do the work as a whole, and
// the caller then does it through ODBC as always, which names the row or the
// value the server refuses in the system's own words.
#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include "data/rows/row_buffer.h"
#include "data/rows/work_progress.h"
#include "data/store/views.h"
#include "data/tables/schema.h"

namespace zor {

class EarlyCopy;
class Transaction;
struct PendingWrite;

enum class CopyOutcome {
    NotTried,  // the work does not fit the copy (or there is no server to copy with)
    Done,      // all of it done, committed
    Failed,    // nothing of it done: the caller does it the usual way
    Stopped,   // the progress said stop: nothing of it done
};

// A save of fewer new rows than this writes them through ODBC: the copy's own
// connection costs more than it saves.
inline constexpr std::size_t kRowsWorthACopy = 1000;

// When the pending writes of `rows` are new rows only (no deletion, no changed
// row), at least kRowsWorthACopy of them, and `trans` is on the server with
// copySettings and no transaction begun: stores them with one COPY of the
// columns an insert writes (pending_writer.h) in one transaction of the copy's
// own connection, and commits it. Every date is checked as the insert checks
// it; a date it does not take fails the copy. With `early` (early_copy.h),
// its copy is committed when it sent exactly these rows (however few);
// otherwise it is given up first.
CopyOutcome copyNewRows(const ViewDef& def, const RowBuffer& rows, Transaction& trans,
                        const PendingWrite& what, EarlyCopy* early = nullptr);

// `select` (a statement without parameters) read with COPY (...) TO STDOUT
// when `trans` is on the server with copySettings and no transaction begun
// (whose writes a connection of its own would not see). Each row's cells go
// to `row` as the ODBC read gives them: texts as stored, null as null, dates
// as "yyyy-MM-dd[ HH:mm:ss]" (a fraction of a second dropped). Failed on a
// value it cannot give that way: the rows `row` was handed are then to be
// dropped. `progress` hears of the rows read after each thousand of them.
CopyOutcome copyRowsOut(Transaction& trans, const std::string& select,
                        std::span<const ColumnType> types,
                        const std::function<void(std::span<const TextView>)>& row,
                        WorkProgress* progress, long& count);

}  // namespace zor
