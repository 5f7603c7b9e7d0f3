#pragma once
// Prints the student list: the printer's page set up for it, and the pages
// that exchange/print_layout lays out, painted with the list's fonts.
#include <QFont>

class QPagedPaintDevice;
class QPrinter;
class QString;

namespace zor {

class RowBuffer;
class WorkProgress;
struct PrintHeading;

// The font of printed lists and tables, in a Chinese family whose PDF text
// reads back as typed.
QFont printedFont(double pointSize, bool bold);

// Sets up the page the list is made for: A4 landscape, 10 mm margins. The
// window calls it before the printer dialog, which may change it.
void prepareStudentListPrinter(QPrinter& printer);

// Sends the printer's output to a PDF file, on the list's page.
void setPdfOutput(QPrinter& printer, const QString& fileName);

// Prints every row on the device's current page layout. Returns the number of
// pages printed, 0 when the device could not be painted on. Painting only reads
// the rows, so it may run off the window's thread. `progress` hears of the
// pages painted before each page; its answer is not asked: a print run, once
// begun, goes to the printer whole (an abort leaves the pages painted so far
// to be printed all the same on this platform's printers).
int printStudentList(const RowBuffer& rows, QPagedPaintDevice& device,
                     WorkProgress* progress = nullptr);
// The same with a heading (the list's title and the date) on every page.
int printStudentList(const RowBuffer& rows, QPagedPaintDevice& device, const PrintHeading& heading,
                     WorkProgress* progress = nullptr);

}  // namespace zor
