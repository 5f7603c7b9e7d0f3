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
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> QtOperator::openFileName(std::string_view title,
                                                    std::string_view filter) {
    const QString name = QFileDialog::getOpenFileName(parentWidget(), fromUtf8(title),
                                                      QDir::homePath(), fromUtf8(filter));
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
}

std::optional<std::string> QtOperator::saveFileName(std::string_view title, std::string_view filter,
                                                    std::string_view defaultSuffix) {
    QFileDialog dialog(parentWidget(), fromUtf8(title), QDir::homePath(), fromUtf8(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(fromUtf8(defaultSuffix));
    // The export asks its own overwrite question, in its own words.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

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
