// "数据校验", "导入文件", "导出文件", "导出有误信息" and "打印" of the main window.
#include <QDate>
#include <QGroupBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <filesystem>

#include "app/operator.h"
#include "exchange/import_formats.h"
#include "exchange/print_layout.h"
#include "exchange/student_import.h"
#include "exchange/workbook_writer.h"
#include "ui/background_work.h"
#include "ui/column_mapping_dialog.h"
#include "ui/print_students.h"
#include "ui/printer_choice.h"
#include "ui/shared_progress.h"
#include "ui/stats_window.h"
#include "ui/student_list_view.h"
#include "ui/zorl_window.h"
#include "validation/batch_check.h"

namespace zor {

// The check changes the rows in place and cannot stop halfway: it runs to its
// end off the window's thread, offering no cancel.
void ZorlWindow::checkRows() {
    PeopleIdCounts students, errors;
    letGoOfRows(true);
    const WorkEnd end = runInBackground(this, QStringLiteral("正在校验…"), [&] {
        runBatchCheck(studentView_.rows(), errorView_.rows(), storedPeopleIdLookup(trans_));
        students = countsOf(studentView_.rows());
        errors = countsOf(errorView_.rows());
    });
    if (reportFailure(end, "数据校验失败")) return;
    takeRowsBack(students, errors);
    // Rows moved to the erroneous list leave the row numbers behind them changed.
    forgetChosenRow();
    op_.message("", "数据校验完毕!");
    enableSaveAfterCheck();
}

// Copies of the rows picked out in the erroneous list go back to the end of
// the student list as new rows, where the next "数据校验" checks them again.
void ZorlWindow::moveErrorsBack() {
    const std::vector<std::size_t> chosen = errorList_->chosenRows();
    if (chosen.empty()) return;
    RowBuffer& rows = entryView_.rows();
    const std::size_t first = rows.rowCount();
    errorView_.rows().copyRowsTo(chosen, rows);
    // The old reason no longer holds once the row is checked again.
    for (std::size_t r = first; r < rows.rowCount(); ++r) rows.setReason(r, {});
    errorView_.rows().deleteRows(chosen);
    studentList_->scrollToRow(long(rows.rowCount()));
    // Rows once found wrong are in hand unchecked: no save before the next check.
    saveButton_->setEnabled(false);
}

void ZorlWindow::importFile() {
    if (!confirmDiscard(true)) return;
    const auto path = op_.openFileName("选择文件", "EXECEL 文件(" + importFilePatterns() + ")");
    if (!path) {
        op_.message("", "获取文件失败!");
        return;
    }
    // The compact rows are read straight into a buffer of their own and moved
    // into the shared rows without copying their values. A list in its own
    // layout shows its columns first.
    RowBuffer read(col::kStudentCount);
    const ReadOutcome imported = readStudentsAsked(this, *path, read);
    if (imported.cancelled) return;
    if (!imported.fault.empty()) {
        op_.message("", "导入失败：" + imported.fault);
        return;
    }
    // The lists are emptied only once the whole file was read; the old rows
    // go and the new ones come off the window's thread too.
    PeopleIdCounts students;
    letGoOfRows(true);
    const WorkEnd end = runInBackground(this, QStringLiteral("正在读取文件…"), [&] {
        entryView_.rows().reset();
        errorView_.rows().reset();
        studentView_.rows().appendRowsFrom(read);
        students = countsOf(studentView_.rows());
    });
    if (reportFailure(end, "导入失败")) return;
    // The form starts again at the first row read, as on a list emptied and filled.
    entryView_.currentRow = RowBuffer::kEnd;
    takeRowsBack(students, PeopleIdCounts{});
    forgetChosenRow();
}

void ZorlWindow::exportStudents() { exportList(studentView_, ExportLayout::Students); }

// The erroneous rows go with why each was set apart, for the one who corrects them.
void ZorlWindow::exportErrors() { exportList(errorView_, ExportLayout::StudentsAndReasons); }

void ZorlWindow::exportList(DataView& list, ExportLayout layout) {
    const auto path = op_.saveFileName("保存文件", "Microsoft Office Excel 工作薄(*.xlsx)", "xlsx");
    if (!path) return;
    std::error_code ec;
    const bool existed = std::filesystem::exists(std::filesystem::u8path(*path), ec);
    if (existed && !op_.question("", *path + "已经存在,是否覆盖?")) return;
    // The rows are only read meanwhile; a cancel before the file is put in
    // place leaves an existing file as it was.
    SharedProgress progress(QStringLiteral("正在写入文件…"));
    std::string error;
    const WorkEnd end = runInBackground(
        this, QStringLiteral("正在导出文件…"), QStringLiteral("取消"),
        [&] { error = zor::exportStudents(list.rows(), *path, layout, &progress); },
        [&](QProgressDialog& dialog) { progress.poll(dialog); });
    if (end.failed()) error = end.failure;
    if (error == kExportCancelled) return;
    if (!error.empty())
        op_.message("", "导出失败：" + error);
    else if (existed)
        op_.message("", "文件导出成功!");
}

void ZorlWindow::printList() {
    switch (op_.printQuestion("提示", "是否确认打印!")) {
        case Operator::PrintAnswer::No:
            return;
        case Operator::PrintAnswer::Preview:
            previewList();
            return;
        case Operator::PrintAnswer::Yes:
            break;
    }
    QPrinter printer(QPrinter::HighResolution);
    prepareStudentListPrinter(printer);
    // The dialog starts from the list's page.
    PrinterChoice choice = printerChoiceOf(printer);
    if (!op_.choosePrinter(choice)) return;
    applyPrinterChoice(choice, printer);
    const PrintHeading heading = printHeading();
    // Painted off the window's thread (the rows are only read), page by page
    // in the dialog. No cancel: the printer gets the run whole either way.
    SharedProgress progress;
    const WorkEnd end = runInBackground(
        this, QStringLiteral("正在打印…"), QString(),
        [&] { printStudentList(studentView_.rows(), printer, heading, &progress); },
        [&](QProgressDialog& dialog) { progress.poll(dialog); });
    reportFailure(end, "打印失败");
}

// The heading of every printed page: the list's title as the window shows it, and the day.
PrintHeading ZorlWindow::printHeading() const {
    return {listGroup_->title().toStdString(),
            QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString()};
}

// The pages as they will print, painted as the print run paints them; the
// preview's own button prints them.
void ZorlWindow::previewList() {
    QPrinter printer(QPrinter::HighResolution);
    prepareStudentListPrinter(printer);
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    const PrintHeading heading = printHeading();
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [this, &heading](QPrinter* p) { printStudentList(studentView_.rows(), *p, heading); });
    dialog.exec();
}

// The stored students counted, in a window of its own over this one.
void ZorlWindow::showStatistics() {
    StatsWindow stats(op_, trans_, this);
    stats.exec();
}

}  // namespace zor
