#include "data/store/student_save.h"

#include <optional>

#include "data/store/copy_rows.h"
#include "data/store/database_backup.h"
#include "data/store/early_copy.h"
#include "data/store/pending_writer.h"
#include "data/store/transaction.h"
#include "data/store/transaction_scope.h"
#include "data/store/write_failure.h"
#include "data/store/years_paid.h"
#include "data/tables/schema.h"

namespace zor {

std::string blankRequiredText(std::string_view label) {
    std::string message = "字段<";
    message.append(label).append(">，不可为空，请重新录入。");
    return message;
}

std::optional<std::string> requiredFieldMessage(const ViewDef& form, const RowBuffer& rows) {
    // The first required column with a blank, and its first blank row; each
    // row's cells are read in one walk, and only the columns before the one
    // found so far are looked at in the rows after it.
    std::size_t column = form.columns.size(), row = 0;
    std::vector<TextView> room;
    for (std::size_t r = 0; r < rows.rowCount() && column > 0; ++r) {
        const auto cells = rows.cells(r, room);
        for (std::size_t c = 0; c < column; ++c)
            if (form.columns[c].required && isBlank(c < cells.size() ? cells[c] : TextView())) {
                column = c;
                row = r;
                break;
            }
    }
    if (column == form.columns.size()) return std::nullopt;
    return "第 " + std::to_string(row + 1) + " 行：" +
           blankRequiredText(form.columns[column].label);
}

PendingWrite entrySaveWrite() {
    // The rows it inserts carry their 缴费年限; the statement then writes the others.
    PendingWrite what;
    what.alsoWritten = {col::kYearsPaid};
    return what;
}

StoreResult storeEntryRows(DataView& entry, Transaction& trans, EarlyCopy* early) {
    StoreResult result = writeEntryRows(entry, trans, nullptr, early);
    if (result.ok) entry.rows().acceptUpdate();
    return result;
}

namespace {
// Passes the writes' progress on and remembers a stop, which the view's write
// reports as a failure like any other.
class StopRemembered : public WorkProgress {
  public:
    explicit StopRemembered(WorkProgress& progress) : progress_(progress) {}
    bool progress(std::size_t done, std::size_t total) override {
        if (!progress_.progress(done, total)) stopped = true;
        return !stopped;
    }
    bool stopped = false;

  private:
    WorkProgress& progress_;
};
}  // namespace

StoreResult writeEntryRows(DataView& entry, Transaction& trans, WorkProgress* progress,
                           EarlyCopy* early) {
    StoreResult result;
    // Before the transaction: the copy cannot be made inside one.
    if (const BackupResult backup = backupBeforeDeleting(trans, entry.rows().deletedCount());
        !backup.ok) {
        result.reason = backup.error;
        result.details = backup.details;
        return result;
    }
    PendingWrite what = entrySaveWrite();
    std::optional<StopRemembered> stop;
    if (progress) what.progress = &stop.emplace(*progress);
    // Many new rows on the server go in one COPY; whatever it could not do is
    // done below as always, which names the row the server refuses.
    switch (copyNewRows(entry.def(), entry.rows(), trans, what, early)) {
        case CopyOutcome::Done:
            result.ok = true;
            return result;
        case CopyOutcome::Stopped:
            result.cancelled = true;
            return result;
        case CopyOutcome::NotTried:
        case CopyOutcome::Failed:
            break;
    }
    if (early) early->giveUp();
    TransactionScope scope(trans);
    if (scope.begun() && entry.writePending(what)) {
        WriteFailure failure;
        if (writeYearsPaid(entry.rows(), trans, failure))
            result.ok = scope.commit();
        else
            trans.setResult(false, failure.text, failure.details);
    }
    if (!result.ok && stop && stop->stopped) {
        result.cancelled = true;
        return result;  // (the scope rolls back)
    }
    if (!result.ok) {
        result.reason = trans.SQLErrText;
        result.details = trans.SQLErrDetails;
    }
    return result;
}

}  // namespace zor
