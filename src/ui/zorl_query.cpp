// The query row of the main window: a criterion from ddlb_1, the text of sle_2
// and "查询". The students found come in as stored rows (as "查询全部" brings
// them), so that saving or deleting them reaches 表1.
#include <QComboBox>
#include <QLineEdit>

#include "app/operator.h"
#include "data/store/transaction.h"
#include "ui/background_work.h"
#include "ui/failure_message.h"
#include "ui/zorl_window.h"

namespace zor {

void ZorlWindow::chooseCriterion(int index) {
    if (index >= 0) l_item = index + 1;
}

void ZorlWindow::query() {
    const std::string typed = queryText_->text().toStdString();
    if (isBlank(typed)) {
        op_.message("", "请输入查询条件");
        return;
    }
    // l_item is a position in the list as shown (sorted); with nothing chosen it is 1.
    const std::string item = criterionList_->itemText(int(l_item - 1)).toStdString();
    const std::vector<std::string> arguments = queryArguments(item, typed);

    // The read fills the hidden query view, which no widget shows; only when
    // it found students do the lists let go of the entry rows for their copies.
    // Both off the window's thread, without a cancel.
    long found = -1;
    if (reportFailure(runInBackground(this, QStringLiteral("正在查询…"),
                                      [&] {
                                          queryView_.rows().reset();
                                          found = queryView_.retrieve(arguments);
                                      }),
                      "查询失败"))
        return;
    // Nothing is dropped unless the operator agrees; then nothing changes at all.
    if (found > 0 && !confirmDiscard(false)) return;
    if (found > 0) {
        forgetChosenRow();
        PeopleIdCounts students;
        letGoOfRows(false);
        const WorkEnd end = runInBackground(this, QStringLiteral("正在查询…"), [&] {
            const RowBuffer& result = queryView_.rows();
            // (each row packed again from views of its cells: no text copied on the way)
            std::vector<PackedRow> rows;
            rows.reserve(result.rowCount());
            std::vector<TextView> room;
            for (std::size_t r = 0; r < result.rowCount(); ++r)
                rows.emplace_back(result.cells(r, room));
            entryView_.rows().replaceWithFetched(std::move(rows));
            students = countsOf(entryView_.rows());
        });
        // (the rows in hand may be those found already: the save mode follows)
        if (!reportFailure(end, "查询失败")) takeRowsBack(students);
    }
    // The message box comes without the busy cursor.
    if (found < 0)
        reportReadFailure(op_, "未检索到数据", trans_);
    else if (found == 0)
        op_.message("", "未检索到数据");
    l_s.assign(1, '1');  // "1" (assign from a literal trips a false GCC 12 warning)
}

}  // namespace zor
