/*
 * Asks and informs the operator through modal Qt dialogs. Each method builds its dialog on the
 * stack, runs it with exec() and turns the result into plain C++ values, with text passing as
 * UTF-8. Cancelling a file dialog gives nullopt, and cancelling the printer dialog gives false.
 */
#include "ui/qt_operator.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

#include "ui/printer_choice.h"

namespace zor {

namespace {
QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
}  // namespace

// Null when no window of the program is active; the dialog then opens without a parent.
QWidget* QtOperator::parentWidget() { return QApplication::activeWindow(); }

void QtOperator::message(std::string_view title, std::string_view text) {
    QMessageBox box(QMessageBox::NoIcon, fromUtf8(title), fromUtf8(text), QMessageBox::Ok,
                    parentWidget());
    // exec() returns once the box is closed, but runs an event loop meanwhile, so timers and
    // queued signals may still be handled during the wait.
    box.exec();
}

void QtOperator::failure(std::string_view title, std::string_view text, std::string_view details) {
    QMessageBox box(QMessageBox::NoIcon, fromUtf8(title), fromUtf8(text), QMessageBox::Ok,
                    parentWidget());
    // Setting a detailed text adds a button that unfolds it, so it is set only when there is one.
    if (!details.empty()) box.setDetailedText(fromUtf8(details));
    box.exec();
}

bool QtOperator::question(std::string_view title, std::string_view text) {
    QMessageBox box(QMessageBox::Question, fromUtf8(title), fromUtf8(text),
                    QMessageBox::Yes | QMessageBox::No, parentWidget());
    // Enter pressed without thought answers No, and so does Escape.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// Qt's own file dialog: it speaks the language of the program's translations,
// where the desktop's dialog would speak the desktop's.
void QtOperator::prepareFileDialog(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
}

std::optional<std::string> QtOperator::openFileName(std::string_view title,
                                                    std::string_view filter) {
    QFileDialog dialog(parentWidget(), fromUtf8(title), QDir::homePath(), fromUtf8(filter));
    prepareFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

std::optional<std::string> QtOperator::saveFileName(std::string_view title, std::string_view filter,
                                                    std::string_view defaultSuffix) {
    QFileDialog dialog(parentWidget(), fromUtf8(title), QDir::homePath(), fromUtf8(filter));
    prepareFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added when the typed name has no suffix: with "txt", "list" becomes "list.txt", while
    // "list.csv" stays.
    dialog.setDefaultSuffix(fromUtf8(defaultSuffix));
    // The export asks its own overwrite question, in its own words.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

bool QtOperator::choosePrinter(PrinterChoice& choice) {
    QPrinter printer(QPrinter::HighResolution);
    // The printer object is new on each call, so the earlier choice is set on it first and the
    // dialog opens showing it.
    applyPrinterChoice(choice, printer);
    QPrintDialog dialog(&printer, parentWidget());
    // An operator without a printer can keep the list as a PDF file.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    // On cancel `choice` is left untouched, since only the local printer was changed.
    if (dialog.exec() != QDialog::Accepted) return false;
    choice = printerChoiceOf(printer);
    return true;
}

}  // namespace zor
