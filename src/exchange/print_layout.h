#pragma once
// The printed student list laid out on pages, ready to be painted: the grid of
// view d_1 (its headers, its relative column widths, code columns by their
// display texts, dates as "yyyy-MM-dd"), the header row repeated on every
// page, the counts "记录数N" and "人数N" under the 系 and 年级 columns after
// the last row, and "第 n 页 / 共 m 页" at the foot of every page; with a
// heading, the list's title and the date above the header row of every page.
//
// The whole printout is set in one size: the list's size, or the largest
// smaller legible one at which every identity number fits its cell on one
// line (its digits are read together). A text too wide for its cell wraps onto
// further lines and its row grows. A row is never split across pages, unless
// it alone is taller than a page.
//
// Every length is in the units of the page the caller paints on; the caller
// measures text, so the layout holds for any device and font.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/rows/row_buffer.h"
#include "data/store/views.h"

namespace zor {

// The list's type size, in points, and the smallest still legible on paper.
inline constexpr double kPrintPointSize = 9;
inline constexpr double kPrintMinPointSize = 6.5;

struct PrintFont {
    double pointSize = kPrintPointSize;
    bool bold = false;  // the header row
};

// Width of `text` (UTF-8) set in `font`.
using MeasureText = std::function<double(std::string_view text, const PrintFont& font)>;

// The printable area, inside the margins, and the height of one line of the
// list's font at kPrintPointSize.
struct PrintArea {
    double width = 0;
    double height = 0;
    double lineHeight = 0;
};

struct PrintCell {
    std::vector<std::string> lines;  // none for an empty cell
    double pointSize = kPrintPointSize;
};

// The heading of every page: the list's title on the left, the date on the
// right. None when the title is empty.
struct PrintHeading {
    std::string title;
    std::string date;
};

// One row on one page: the whole row, or, for a row taller than a page, the
// lines [firstLine, firstLine + lineCount) of its cells that go on this page.
struct PrintRowPiece {
    std::size_t row = 0;
    std::size_t firstLine = 0;
    std::size_t lineCount = 1;
    double top = 0;
    double height = 0;
    bool split = false;
};

struct PrintPage {
    std::vector<PrintRowPiece> rows;
    bool hasCounts = false;  // the last page
    double countsTop = 0;
};

// Where the lines of one cell go within one row piece.
struct PrintLineSpan {
    std::size_t first = 0;  // index into PrintCell::lines
    std::size_t count = 0;
    double top = 0;  // of the first line; each line is lineHeight high
};

struct PrintLayout {
    double pointSize = kPrintPointSize;  // of every text on the pages
    double lineHeight = 0;
    double padding = 0;         // between a column's edges and its text
    std::vector<double> edges;  // left edge of every column, then the right edge of the last

    PrintHeading heading;
    double headingHeight = 0;  // at the top of every page; 0 without a heading

    std::vector<PrintCell> headers;
    double headerHeight = 0;                    // below the heading of every page
    std::vector<std::vector<PrintCell>> cells;  // [row][column position]
    std::vector<PrintPage> pages;

    std::string recordCount;  // "记录数N", under the 系 column
    std::string personCount;  // "人数N", under the 年级 column
    std::size_t recordCountColumn = 0;
    std::size_t personCountColumn = 0;
    double countsHeight = 0;

    double footerTop = 0;
    double footerHeight = 0;

    std::size_t columnCount() const { return headers.size(); }
    // The room for text in column position i.
    double textLeft(std::size_t i) const { return edges[i] + padding; }
    double textRight(std::size_t i) const { return edges[i + 1] - padding; }
    // The header row as a piece of its own, for linesOn.
    PrintRowPiece headerPiece() const;
    // The lines of `cell` on `piece`, centred in the row, or from its top when the row is split.
    PrintLineSpan linesOn(const PrintRowPiece& piece, const PrintCell& cell) const;
};

// "第 n 页 / 共 m 页", n counting from 1.
std::string pageFooterText(std::size_t page, std::size_t pages);

// The one-line text a cell of d_1 shows: a code by its display text, a date as
// "yyyy-MM-dd", tabs and line breaks as spaces; empty for null.
std::string printedCellText(const ViewColumn& column, TextView value);

// Lays out every row of the student list (table columns of 表1) on pages of `area`.
PrintLayout layoutStudentList(const RowBuffer& rows, const PrintArea& area,
                              const MeasureText& measure, const PrintHeading& heading = {});

}  // namespace zor
