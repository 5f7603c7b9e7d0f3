// "插入", "清屏", "查询全部" and "保存" of the main window, and the checks of
// a field as the operator leaves it.
#include <QGroupBox>
#include <QPushButton>
#include <QTableView>

#include "app/operator.h"
#include "data/store/store_fault.h"
#include "data/store/student_save.h"
#include "data/store/transaction.h"
#include "data/tables/schema.h"
#include "ui/background_work.h"
#include "ui/busy_cursor.h"
#include "ui/entry_form.h"
#include "ui/failure_message.h"
#include "ui/row_buffer_model.h"
#include "ui/shared_progress.h"
#include "ui/student_list_view.h"
#include "ui/zorl_window.h"
#include "validation/entry_checks.h"

namespace zor {

void ZorlWindow::insertRow() {
    const std::size_t row = entryView_.rows().insertRow();
    i_row = long(row) + 1;
    setDefaults(row);
    entryForm_->scrollToRow(i_row);
    studentList_->scrollToRow(i_row);
    entryForm_->focusFirstField();
}

void ZorlWindow::clearScreen() {
    if (!confirmDiscard(true)) return;
    forgetChosenRow();
    errorView_.rows().reset();
    entryView_.rows().reset();
    entryView_.rows().insertRow();
    setDefaults(0);
    insertButton_->setEnabled(true);
    deleteButton_->setEnabled(true);
    // The identity number moves to the front: the operator types it first.
    for (int c = 0; c < col::kStudentCount; ++c)
        if (const int tab = kStudentColumns[std::size_t(c)].tabAfterClear; tab > 0)
            entryForm_->setTabPosition(c, tab);
    saveButton_->setEnabled(false);
    entryForm_->focusFirstField();
}

void ZorlWindow::listAll() {
    // The rows in hand go first, so that the fetched ones take their room; both
    // off the window's thread. A failed or cancelled read leaves the list empty.
    if (!confirmDiscard(false)) return;
    forgetChosenRow();
    long count = -1;
    PeopleIdCounts students;
    letGoOfRows(false);
    SharedProgress progress;
    const WorkEnd end = runInBackground(
        this, QStringLiteral("正在读取学生信息…"), QStringLiteral("取消"),
        [&] {
            entryView_.rows().reset();
            // (freed by another thread than the one that reads: no use to it unless returned)
            returnFreedMemory();
            std::vector<PackedRow> fetched;
            count = entryView_.fetch({}, fetched, &progress);
            // (the read's page cache and the sort's tables, before the rows take their room)
            returnFreedMemory();
            if (count >= 0) entryView_.rows().replaceWithFetched(std::move(fetched));
            students = countsOf(entryView_.rows());
        },
        [&](QProgressDialog& dialog) { progress.poll(dialog); });
    if (!reportFailure(end, "读取学生信息失败")) {
        takeRowsBack(students);
        // The message box comes without the busy cursor.
        if (count < 0 && !end.cancelled) reportReadFailure(op_, "读取学生信息失败", trans_);
    }
    l_s.assign(1, '2');  // "2"
}

void ZorlWindow::save() {
    // The text still being typed counts: the required-field check must see it.
    if (!entryForm_->acceptText()) return;
    // The check and the writes only read the rows. A cancel rolls back all
    // that was written: the rows stay as they were, to be saved again.
    std::optional<std::string> fault;
    StoreResult stored;
    SharedProgress progress(QStringLiteral("正在保存…"));
    const WorkEnd end = runInBackground(
        this, QStringLiteral("正在保存…"), QStringLiteral("取消"),
        [&] {
            fault = requiredFieldMessage(viewD3(), entryView_.rows());
            if (!fault) stored = writeEntryRows(entryView_, trans_, &progress);
        },
        [&](QProgressDialog& dialog) { progress.poll(dialog); });
    if (reportFailure(end, "保存失败")) return;
    if (fault) {
        op_.message("", *fault);
        return;
    }
    if (stored.cancelled) return;
    if (!stored.ok) {
        // The database refused (locked, read-only, full, gone): the rows are as
        // they were and the same save may be tried again, so "保存" stays
        // enabled and the focus where it was.
        if (trans_.dialect().fault(stored.details) == StoreFault::ReadOnly) markReadOnly();
        op_.failure("", zor::withReason("保存失败", stored.reason), stored.details);
        return;
    }
    // Every row's mark changes at once: the list hears of it once.
    studentList_->model()->holdCellNotices();
    entryView_.rows().acceptUpdate();
    studentList_->model()->releaseCellNotices();
    // What is stored can no longer be taken back.
    history_.clear();
    op_.message("", "保存成功");
    saveButton_->setEnabled(false);
}

void ZorlWindow::enableSaveAfterCheck() {
    listGroup_->setTitle(QStringLiteral("正确学生信息"));
    studentList_->table()->setAccessibleName(QStringLiteral("正确学生信息列表"));
    saveButton_->setEnabled(true);
}

void ZorlWindow::checkEnteredField(int column, const QString& text) {
    const std::size_t row = entryView_.currentRow;
    if (row >= entryView_.rows().rowCount()) return;
    // What the row holds before the field and the checks write it is what Ctrl+Z brings back.
    history_.beginEdit(row, column);
    const std::string typed = text.toStdString();
    const Column& c = studentTable().columns[std::size_t(column)];
    const TextView entered = (c.type == ColumnType::DateTime && typed.empty())
                                 ? TextView{}
                                 : TextView(std::string_view(typed));
    const EntryCheckResult result = zor::checkEnteredField(c.name, entered);
    for (const std::string& m : result.messages) op_.message("", m);
    applyEnteredField(entryView_.rows(), row, column, entered, result);
}

}  // namespace zor
