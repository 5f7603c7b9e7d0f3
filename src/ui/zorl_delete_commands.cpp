// "删除" and "全部删除" of the main window. Both write only the deletions, in
// one transaction: rows inserted, imported or changed and not yet saved stay
// pending for the checked save. Many stored rows are copied first (database_backup.h).
#include "app/operator.h"
#include "data/store/database_backup.h"
#include "data/store/transaction_scope.h"
#include "ui/background_work.h"
#include "ui/zorl_window.h"

namespace zor {

bool ZorlWindow::writeDeletions() {
    RowBuffer& rows = entryView_.rows();
    if (rows.deletedCount() == 0) return true;
    // The copy and the deletions only read the rows: off the window's thread,
    // with no cancel (the copy and the one transaction run to their end).
    bool written = false;
    const WorkEnd end = runInBackground(this, QStringLiteral("正在删除…"), [&] {
        if (const BackupResult backup = backupBeforeDeleting(trans_, rows.deletedCount());
            !backup.ok) {
            trans_.setResult(false, backup.error, backup.details);
            return;
        }
        TransactionScope scope(trans_);
        written = scope.begun() && entryView_.writePendingDeletions() && scope.commit();
    });
    if (end.failed()) trans_.setResult(false, end.failure);  // (rolled back on the way out)
    if (written) rows.acceptDeletions();
    return written;
}

void ZorlWindow::deleteRow() {
    // (rows replaced since a row was chosen leave none chosen)
    if (i_row == 0) {
        op_.message("", "请先选择要删除的学生");
        return;
    }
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
    entryView_.rows().deleteAllRows();
    if (writeDeletions())
        op_.message("", "全部删除成功");
    else
        op_.failure("", withReason("全部删除失败"), trans_.SQLErrDetails);
}

}  // namespace zor
