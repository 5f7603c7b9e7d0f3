/*
 * Translates between a QPrinter and the plain PrinterChoice, in both directions. A choice with an
 * output file means PDF; otherwise it names a printer. Reading a printer and applying the result
 * to another carries over the target, copies, sides, orientation and paper size.
 */
#include "ui/printer_choice.h"

#include <QPageLayout>
#include <QPrinter>
#include <algorithm>

#include "app/operator.h"

namespace zor {

namespace {
PrintSides sidesOf(QPrinter::DuplexMode mode) {
    switch (mode) {
        case QPrinter::DuplexNone:
            return PrintSides::One;
        case QPrinter::DuplexShortSide:
            return PrintSides::TwoShortEdge;
        default:  // DuplexAuto binds on the long edge of the page as it is turned
            return PrintSides::TwoLongEdge;
    }
}

// DuplexAuto does not survive a round trip: it is read as TwoLongEdge and set again as
// DuplexLongSide.
QPrinter::DuplexMode duplexOf(PrintSides sides) {
    switch (sides) {
        case PrintSides::TwoLongEdge:
            return QPrinter::DuplexLongSide;
        case PrintSides::TwoShortEdge:
            return QPrinter::DuplexShortSide;
        default:
            return QPrinter::DuplexNone;
    }
}
}  // namespace

PrinterChoice printerChoiceOf(const QPrinter& printer) {
    // Only one of outputFile and printerName is filled in here; applyPrinterChoice looks at
    // outputFile first.
    PrinterChoice choice;
    if (printer.outputFormat() == QPrinter::PdfFormat)
        choice.outputFile = printer.outputFileName().toStdString();
    else
        choice.printerName = printer.printerName().toStdString();
    choice.copies = printer.copyCount();
    choice.sides = sidesOf(printer.duplex());
    const QPageLayout layout = printer.pageLayout();
    choice.landscape = layout.orientation() == QPageLayout::Landscape;
    // The page size is stated without its orientation: A4 landscape gives 210 by 297 mm with
    // `landscape` true.
    const QSizeF paper = layout.pageSize().size(QPageSize::Millimeter);
    choice.paperWidthMm = paper.width();
    choice.paperHeightMm = paper.height();
    return choice;
}

void applyPrinterChoice(const PrinterChoice& choice, QPrinter& printer) {
    // Choosing a printer may reset the page to the printer's own: the layout
    // is taken first and set again last.
    QPageLayout layout = printer.pageLayout();
    if (!choice.outputFile.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(choice.outputFile));
    } else {
        // An empty printer name keeps the printer that the QPrinter already has.
        printer.setOutputFormat(QPrinter::NativeFormat);
        if (!choice.printerName.empty())
            printer.setPrinterName(QString::fromStdString(choice.printerName));
    }
    // A count of 0 or less becomes one copy.
    printer.setCopyCount(std::max(1, choice.copies));
    printer.setDuplex(duplexOf(choice.sides));
    // Without a positive width and height the present page size stays. The fuzzy match turns a
    // size close to a standard one into that standard page.
    if (choice.paperWidthMm > 0 && choice.paperHeightMm > 0)
        layout.setPageSize(QPageSize(QSizeF(choice.paperWidthMm, choice.paperHeightMm),
                                     QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch));
    layout.setOrientation(choice.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageLayout(layout);
}

}  // namespace zor
