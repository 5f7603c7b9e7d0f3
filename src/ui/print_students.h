#pragma once
// Prints the student list: the printer's page set up for it, and the pages
// that exchange/print_layout lays out, painted with the list's fonts.
class QPagedPaintDevice;
class QPrinter;
class QString;

namespace zor {

class RowBuffer;

// Sets up the page the list is made for: A4 landscape, 10 mm margins. The
// window calls it before the printer dialog, which may change it.
void prepareStudentListPrinter(QPrinter& printer);

// Sends the printer's output to a PDF file, on the list's page.
void setPdfOutput(QPrinter& printer, const QString& fileName);

// Prints every row on the device's current page layout. Returns the number of
// pages printed, 0 when the device could not be painted on.
int printStudentList(const RowBuffer& rows, QPagedPaintDevice& device);

}  // namespace zor
