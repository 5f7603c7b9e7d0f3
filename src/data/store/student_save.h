#pragma once
// What "保存" does with the entry rows, shared by the window and the command
// line: the required-field check, then one transaction that writes the entry
// view's pending changes and the 缴费年限 of every row, committed as a whole.
#include <optional>
#include <string>
#include <string_view>

#include "data/rows/row_buffer.h"
#include "data/rows/work_progress.h"
#include "data/store/pending_writer.h"
#include "data/store/views.h"

namespace zor {

class EarlyCopy;
class Transaction;

// "字段<身份证号:>，不可为空，请重新录入。": a blank cell of the required
// column labelled `label` (the save's words, and the batch check's reason).
std::string blankRequiredText(std::string_view label);

// The message for the first blank required cell — the first required column
// of the form in column order that has a blank cell, at its first such row —
// naming the row: "第 3 行：字段<身份证号:>，不可为空，请重新录入。". nullopt
// when every required cell holds a value.
std::optional<std::string> requiredFieldMessage(const ViewDef& form, const RowBuffer& rows);

struct StoreResult {
    bool ok = false;
    std::string reason;      // why it failed, naming the row and the value
    std::string details;     // the driver's own words behind `reason`, if any
    bool cancelled = false;  // the progress said stop: rolled back, nothing wrong
};

// When the rows delete kDeletionsNeedingBackup or more stored rows, first a
// copy of the database (database_backup.h); a failed copy stops the save.
// Then in one transaction: the view's pending writes, then for every row
// UPDATE 表1 SET 缴费年限 = row's value WHERE 身份证号 = row's number. On commit
// the rows count as unchanged; on any failure everything is rolled back and
// every row keeps its state.
// With `early`, a copy of the rows begun before them (early_copy.h).
StoreResult storeEntryRows(DataView& entry, Transaction& trans, EarlyCopy* early = nullptr);

// The same writes and commit, leaving the rows' states alone: the caller marks
// them unchanged (rows().acceptUpdate()) after a success. This part only reads
// the rows, so it may run off the window's thread. `progress` hears of the rows
// written before each statement; a stop there rolls everything back
// (`cancelled`). Once every row is written, the rest runs to its end.
StoreResult writeEntryRows(DataView& entry, Transaction& trans, WorkProgress* progress = nullptr,
                           EarlyCopy* early = nullptr);

// The table columns a save writes besides the entry view's own (its 缴费年限).
PendingWrite entrySaveWrite();

}  // namespace zor
