#pragma once
// Writes a view's pending changes inside the caller's transaction, the same
// way on both stores: deletions by key, inserts of the new rows given values,
// updates of the changed rows addressed by the key as fetched, many rows to a
// statement. Several desks may share the store, so:
// - every date is checked before anything is written (widths are the stores'
//   own rule; write_failure.h names the row either refuses);
// - a key another desk stored meanwhile fails the insert, naming the row;
// - an update first reads the rows it addresses (locking them on the server)
//   and fails, naming the row, when another desk changed or deleted one since
//   it was fetched, instead of overwriting that desk's work;
// - a deletion removes only the rows this view fetched, by their keys.
#include <string>
#include <vector>

#include "data/rows/row_buffer.h"
#include "data/rows/work_progress.h"
#include "data/store/views.h"
#include "data/store/write_failure.h"

namespace zor {

class Transaction;

struct PendingWrite {
    bool deletionsOnly = false;
    // Table columns the caller writes besides the view's own (the save's
    // 缴费年限): the inserts carry them, so that the rows they insert need no
    // second statement, and an update compares them with the stored values too.
    std::vector<int> alsoWritten;
    // Told the rows written before each statement; false stops the writes,
    // which then fail with `stopped` set, for the caller to roll back.
    WorkProgress* progress = nullptr;
};

// The view's positions of the columns an insert writes, in the order it
// writes them: the view's own, then `what.alsoWritten` (-1 for one it lacks).
std::vector<int> insertedPositions(const ViewDef& def, const PendingWrite& what);

// True when every pending change was written. False, with the operator's
// words and the driver's in `failure`, when nothing may be kept: the caller
// rolls back.
bool writePendingRows(const ViewDef& def, const RowBuffer& rows, Transaction& trans,
                      const PendingWrite& what, WriteFailure& failure);

}  // namespace zor
