// "删除" and "全部删除" of the main window. Both write only the deletions, in
// one transaction: rows inserted, imported or changed and not yet saved stay
// pending for the checked save. Many stored rows are copied first (database_backup.h).
#include <numeric>
#include <vector>

#include "app/operator.h"
#include "data/database_backup.h"
#include "data/transaction_scope.h"
#include "ui/busy_cursor.h"
#include "ui/zorl_window.h"

namespace zor {

bool ZorlWindow::writeDeletions() {
    RowBuffer& rows = entryView_.rows();
    if (rows.deletedCount() == 0) return true;
    const BusyCursor busy;
    if (const BackupResult backup = backupBeforeDeleting(trans_, rows.deletedCount()); !backup.ok) {
        trans_.setResult(false, backup.error);
        return false;
    }
    TransactionScope scope(trans_);
    if (!scope.begun() || !entryView_.writePendingDeletions() || !scope.commit()) return false;
    rows.acceptDeletions();
    return true;
}

void ZorlWindow::deleteRow() {
    if (i_row == 0) return;
    // A row number past the last row deletes nothing.
    if (i_row > 0) entryView_.rows().deleteRow(std::size_t(i_row - 1));
    i_row -= 1;
    // The next "删除" takes the row the operator now sees highlighted.
    highlightChosenRow();
    if (writeDeletions())
        op_.message("", "删除成功");
    else
        op_.failure("", withReason("删除失败"), trans_.SQLErrDetails);
}

void ZorlWindow::deleteAll() {
    RowBuffer& rows = entryView_.rows();
    std::vector<std::size_t> all(rows.rowCount());
    std::iota(all.begin(), all.end(), std::size_t(0));
    rows.deleteRows(all);
    if (writeDeletions())
        op_.message("", "全部删除成功");
    else
        op_.failure("", withReason("全部删除失败"), trans_.SQLErrDetails);
}

}  // namespace zor
