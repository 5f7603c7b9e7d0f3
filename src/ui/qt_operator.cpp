/*
 * Puts the program's messages and questions to the user in modal Qt dialogs and turns the outcomes
 * into plain values: a bool, a print answer or an optional file name. Each dialog lives within one
 * call, which returns only after it closes. The two file dialogs share one remembered folder: an
 * accepted choice updates it and the next dialog starts there. As with all Qt widgets, the calls
 * belong on the GUI thread.
 */
#include "ui/qt_operator.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include "ui/printer_choice.h"

namespace zor {

namespace {
QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Made at first use and shared by all QtOperator objects until the program ends; it is not saved,
// so each run starts without a folder.
QString& lastFolder() {
    static QString folder;
    return folder;
}
}  // namespace

QString QtOperator::startFolder() {
    // The folder may have been deleted or unmounted since it was remembered, so it is looked for
    // each time.
    if (!lastFolder().isEmpty() && QDir(lastFolder()).exists()) return lastFolder();
    return QDir::currentPath();
}

void QtOperator::rememberFolder(const QString& file) {
    lastFolder() = QFileInfo(file).absolutePath();
}

// Null when no window of the program is active; a dialog then opens as a top-level window of its
// own.
QWidget* QtOperator::parentWidget() { return QApplication::activeWindow(); }

void QtOperator::message(std::string_view title, std::string_view text) {
    QMessageBox box(QMessageBox::NoIcon, fromUtf8(title), fromUtf8(text), QMessageBox::Ok,
                    parentWidget());
    box.exec();
}

void QtOperator::failure(std::string_view title, std::string_view text, std::string_view details) {
    QMessageBox box(QMessageBox::NoIcon, fromUtf8(title), fromUtf8(text), QMessageBox::Ok,
                    parentWidget());
    if (!details.empty()) box.setDetailedText(fromUtf8(details));
    box.exec();
}

bool QtOperator::question(std::string_view title, std::string_view text) {
    QMessageBox box(QMessageBox::Question, fromUtf8(title), fromUtf8(text),
                    QMessageBox::Yes | QMessageBox::No, parentWidget());
    // Enter answers No. Escape and closing the box do too, as Qt takes the only No button for the
    // escape button.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

Operator::PrintAnswer QtOperator::printQuestion(std::string_view title, std::string_view text) {
    QMessageBox box(QMessageBox::Question, fromUtf8(title), fromUtf8(text),
                    QMessageBox::Yes | QMessageBox::No, parentWidget());
    QPushButton* preview = box.addButton(QStringLiteral("预览"), QMessageBox::ActionRole);
    preview->setObjectName("preview");
    box.setDefaultButton(QMessageBox::Yes);
    box.exec();
    // exec() gives no usable value for a button added by hand, so the clicked button itself is
    // compared. Closing the box counts as No.
    if (box.clickedButton() == preview) return PrintAnswer::Preview;
    return box.clickedButton() == box.button(QMessageBox::Yes) ? PrintAnswer::Yes : PrintAnswer::No;
}

// Qt's own file dialog: it speaks the language of the program's translations,
// where the desktop's dialog would speak the desktop's.
void QtOperator::prepareFileDialog(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
}

std::optional<std::string> QtOperator::openFileName(std::string_view title,
                                                    std::string_view filter) {
    QFileDialog dialog(parentWidget(), fromUtf8(title), startFolder(), fromUtf8(filter));
    prepareFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Cancelling returns here, before the remembered folder is touched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    rememberFolder(dialog.selectedFiles().front());
    return dialog.selectedFiles().front().toStdString();
}

std::optional<std::string> QtOperator::saveFileName(std::string_view title, std::string_view filter,
                                                    std::string_view defaultSuffix) {
    QFileDialog dialog(parentWidget(), fromUtf8(title), startFolder(), fromUtf8(filter));
    prepareFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added to a name typed without a suffix: with "xls", "list" becomes "list.xls".
    dialog.setDefaultSuffix(fromUtf8(defaultSuffix));
    // The export asks its own overwrite question, in its own words.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    rememberFolder(dialog.selectedFiles().front());
    return dialog.selectedFiles().front().toStdString();
}

// `choice` goes in as the dialog's starting values and is overwritten only when the dialog is
// accepted; after a cancel it is unchanged. The QPrinter serves just this call.
bool QtOperator::choosePrinter(PrinterChoice& choice) {
    QPrinter printer(QPrinter::HighResolution);
    applyPrinterChoice(choice, printer);
    QPrintDialog dialog(&printer, parentWidget());
    // An operator without a printer can keep the list as a PDF file.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (dialog.exec() != QDialog::Accepted) return false;
    choice = printerChoiceOf(printer);
    return true;
}

}  // namespace zor
