#pragma once
// The printed student list: the grid of view d_1 (its headers, relative column
// widths, code columns shown by their display texts, dates as "yyyy-MM-dd"),
// the headers repeated on every page, the two counts "记录数N" and "人数N" after
// the last row, and "第 n 页 / 共 m 页" in every page's footer.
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
