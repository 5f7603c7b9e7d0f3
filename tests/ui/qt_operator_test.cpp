// The printer question of the window program: the system's printer dialog,
// started from what the window proposes, and what its answer sets on a printer.
#include "ui/qt_operator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <ostream>

#include "ui/printer_choice.h"

namespace zor {

// gtest finds PrintTo by argument-dependent lookup, so it has to stand in PrinterChoice's own
// namespace, outside the unnamed one. A failed EXPECT_EQ on two choices then prints this text,
// with the sides as the enum's number.
void PrintTo(const PrinterChoice& c, std::ostream* out) {
    *out << "{printer '" << c.printerName << "', file '" << c.outputFile << "', " << c.copies
         << " copies, sides " << static_cast<int>(c.sides)
         << (c.landscape ? ", across, " : ", upright, ") << c.paperWidthMm << "x" << c.paperHeightMm
         << " mm}";
}

namespace {

// Runs `act` on the first visible top-level widget of type W once it shows.
template <typename W>
void onDialog(std::function<void(W&)> act) {
    // The zero timer fires once an event loop runs, which here is the loop inside the modal dialog
    // the test opens next. So onDialog has to be called before the blocking call, and act is
    // captured by copy because onDialog has returned by then.
    QTimer::singleShot(0, qApp, [act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<W*>(w); dialog && dialog->isVisible()) {
                act(*dialog);
                return;
            }
        // The timer fires once and does not try again, so a dialog that is not visible at that
        // moment counts as missing.
        ADD_FAILURE() << "no " << W::staticMetaObject.className();
    });
}

PrinterChoice pdfOnLetterAcross(const QString& file) {
    PrinterChoice c;
    c.outputFile = file.toStdString();
    c.copies = 2;
    c.sides = PrintSides::TwoShortEdge;
    c.landscape = true;
    // US Letter, 8.5 by 11 inches at 25.4 mm to the inch. The size stays that of the upright sheet
    // although landscape is set: the flag alone tells of the turn.
    c.paperWidthMm = 215.9;
    c.paperHeightMm = 279.4;
    return c;
}

TEST(PrinterChoice, WhatIsSetOnAPrinterReadsBack) {
    const QString file = QDir::temp().filePath("zor-printer-choice.pdf");
    PrinterChoice upright = pdfOnLetterAcross(file);
    upright.landscape = false;
    upright.copies = 1;
    upright.sides = PrintSides::One;
    for (const PrinterChoice& c : {pdfOnLetterAcross(file), upright}) {
        QPrinter printer(QPrinter::HighResolution);
        // Set before the choice is applied, so that the last check can tell whether
        // applyPrinterChoice kept the margins while changing paper and orientation.
        printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        applyPrinterChoice(c, printer);
        PrinterChoice back = printerChoiceOf(printer);
        EXPECT_NEAR(back.paperWidthMm, c.paperWidthMm, 0.5);
        EXPECT_NEAR(back.paperHeightMm, c.paperHeightMm, 0.5);
        // The sizes were compared with a tolerance of half a millimetre just above. Copying the
        // exact numbers in lets the remaining fields be compared with one plain equality.
        back.paperWidthMm = c.paperWidthMm;
        back.paperHeightMm = c.paperHeightMm;
        PrinterChoice expected = c;
        expected.sides = PrintSides::One;  // a PDF file has no sides to print on
        EXPECT_EQ(back, expected);
        // The margins set before stay.
        EXPECT_NEAR(printer.pageLayout().margins(QPageLayout::Millimeter).left(), 10, 0.1);
    }
}

TEST(QtOperator, ThePrinterDialogStartsFromTheProposalAndOffersAPdfFile) {
    QtOperator op;
    const PrinterChoice proposed = pdfOnLetterAcross(QDir::temp().filePath("zor-proposed.pdf"));
    QStringList printers;
    bool across = false;
    // Runs while choosePrinter blocks below. It reads the dialog's state into the locals and then
    // rejects, which ends the dialog and lets choosePrinter return.
    onDialog<QPrintDialog>([&](QPrintDialog& dialog) {
        for (const QComboBox* box : dialog.findChildren<QComboBox*>())
            for (int i = 0; i < box->count(); ++i) printers << box->itemText(i);
        // The orientation is read from the dialog's own printer, so it shows that the proposal was
        // applied before the dialog came up.
        across = dialog.printer()->pageLayout().orientation() == QPageLayout::Landscape;
        dialog.reject();
    });
    PrinterChoice choice = proposed;
    EXPECT_FALSE(op.choosePrinter(choice));
    EXPECT_EQ(choice, proposed);  // a cancelled dialog changes nothing
    EXPECT_TRUE(across);
    EXPECT_FALSE(printers.filter(QStringLiteral("PDF")).isEmpty())
        << printers.join(", ").toStdString();
}

TEST(QtOperator, AConfirmedDialogGivesTheFileChosen) {
    QtOperator op;
    const QString file = QDir::temp().filePath("zor-chosen.pdf");
    onDialog<QPrintDialog>([&](QPrintDialog& dialog) {
        // The dialog's combo boxes are not told apart: whichever one has an entry naming PDF is
        // switched to it, which selects printing to a file.
        for (QComboBox* box : dialog.findChildren<QComboBox*>())
            for (int i = 0; i < box->count(); ++i)
                if (box->itemText(i).contains(QStringLiteral("PDF"))) box->setCurrentIndex(i);
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
            name->setText(file);
        dialog.accept();
    });
    PrinterChoice choice;
    // Set to differ from a default-made choice's likely orientation, so the last check shows the
    // proposal passing through a confirmed dialog.
    choice.landscape = true;
    ASSERT_TRUE(op.choosePrinter(choice));
    EXPECT_EQ(choice.outputFile, file.toStdString());
    EXPECT_TRUE(choice.printerName.empty());
    EXPECT_TRUE(choice.landscape);
}

// A failure's message box shows the operator's words and keeps the
// database's own words as its details.
TEST(QtOperatorFailure, TheDetailsAreTheBoxsDetailedText) {
    struct Seen {
        QString text;
        QString details;
        bool found = false;
    };
    for (const std::string details : {"[HY000] [SQLite]UNIQUE constraint failed", ""}) {
        SCOPED_TRACE(details);
        Seen seen;
        QTimer::singleShot(0, qApp, [&seen] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    // The texts are copied out while the box is still open; accepting it ends the
                    // box's event loop and lets failure return.
                    seen = {box->text(), box->detailedText(), true};
                    box->accept();
                    return;
                }
        });
        QtOperator op;
        op.failure("", "保存失败\n身份证号 410105200005060011 已存在（第 12 行）", details);
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.text,
                  QStringLiteral("保存失败\n身份证号 410105200005060011 已存在（第 12 行）"));
        EXPECT_EQ(seen.details, QString::fromStdString(details));
    }
}

// Printing was asked for: Enter prints. 预览 stands beside 是 and 否. Other
// questions keep 否 as their default.
TEST(QtOperatorQuestions, ThePrintQuestionDefaultsToYesAndOffersAPreview) {
    QtOperator op;
    QString defaultButton;
    onDialog<QMessageBox>([&](QMessageBox& box) {
        defaultButton = box.defaultButton() ? box.defaultButton()->text() : QString();
        // The key goes to the box and not to a button, so the dialog itself picks its default
        // button, as it does for a user pressing Enter.
        QTest::keyClick(&box, Qt::Key_Return);
    });
    EXPECT_EQ(op.printQuestion("提示", "是否确认打印!"), Operator::PrintAnswer::Yes);
    // The expected label is taken from a throwaway message box, so the check holds in whatever
    // language Qt labels its standard buttons.
    EXPECT_EQ(defaultButton, QMessageBox(QMessageBox::Question, "", "", QMessageBox::Yes)
                                 .button(QMessageBox::Yes)
                                 ->text());

    onDialog<QMessageBox>([](QMessageBox& box) {
        auto* preview = box.findChild<QPushButton*>("preview");
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->text(), QStringLiteral("预览"));
        preview->click();
    });
    EXPECT_EQ(op.printQuestion("提示", "是否确认打印!"), Operator::PrintAnswer::Preview);

    onDialog<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::No)->click(); });
    EXPECT_EQ(op.printQuestion("提示", "是否确认打印!"), Operator::PrintAnswer::No);

    // The same key as in the first print question, but here it must answer no, since question
    // keeps 否 as its default.
    onDialog<QMessageBox>([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
    EXPECT_FALSE(op.question("", "有 1 行尚未保存，是否放弃？"));
}

// A file dialog opens in the data folder (the working directory), then in the
// folder of the file chosen last, for opening and saving alike.
TEST(QtOperatorFiles, TheFileDialogsOpenWhereTheLastFileWas) {
    QTemporaryDir data, elsewhere;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(data.path()));
    // Opening for writing creates the file, so that the open dialog has an existing file to
    // select. The temporary QFile closes it again at once.
    QFile(QDir(elsewhere.path()).filePath("students.csv")).open(QIODevice::WriteOnly);
    QtOperator op;
    QStringList opened;
    const auto choose = [&](const QString& file) {
        // file is captured by copy because the callback runs after choose has returned, inside the
        // later openFileName or saveFileName call. opened outlives both calls, so a reference will
        // do.
        onDialog<QFileDialog>([&opened, file](QFileDialog& dialog) {
            // The canonical path resolves symbolic links, since a temporary folder may be reached
            // through one; the expected paths are made the same way.
            opened << QDir(dialog.directory()).canonicalPath();
            if (file.isEmpty()) {
                dialog.reject();
                return;
            }
            dialog.selectFile(file);
            // QFileDialog makes accept protected while QDialog has it public; the cast allows the
            // call, and being virtual it still runs QFileDialog's version.
            static_cast<QDialog&>(dialog).accept();
        });
    };
    choose(QDir(elsewhere.path()).filePath("students.csv"));
    const auto picked = op.openFileName("选择文件", "(*.csv)");
    choose({});
    EXPECT_FALSE(op.saveFileName("保存文件", "(*.xlsx)", "xlsx"));
    // Restored ahead of the assertion, which would leave the test on failure with the process
    // still in the temporary folder.
    QDir::setCurrent(previous);
    ASSERT_TRUE(picked);
    EXPECT_EQ(opened, (QStringList{QDir(data.path()).canonicalPath(),
                                   QDir(elsewhere.path()).canonicalPath()}));
}

}  // namespace
}  // namespace zor
