#pragma once
// The text of the export's worksheet: its head (the used range and the
// column widths, known only once every row is in), the rows, and its tail.
// Style 1 is the centred text of A1, style 2 the text format of every cell.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace zor {

// The head up to <sheetData>: `columns` columns from A, the last row that
// holds a cell, each column's width in characters.
std::string sheetHead(int columns, std::size_t lastRow, std::span<const std::size_t> widths);
// The longest head the same columns can have (the last sheet row, the widest columns).
std::size_t longestSheetHead(int columns);
inline constexpr std::string_view kSheetTail =
    "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
    "header=\"0.3\" footer=\"0.3\"/></worksheet>";

inline constexpr int kHeaderStyle = 1;
inline constexpr int kTextStyle = 2;

// One inline text cell: column 0 is A. The text is stored so that every
// reader gets it back unchanged (cellText() below).
void appendTextCell(std::string& xml, int column, std::size_t row, int style,
                    std::string_view text);
// The text as a cell holds it. Readers decode "_xHHHH_" (lower-case x) as the
// character HHHH: characters the XML cannot hold (C0 controls but tab and line
// feed, U+FFFE, U+FFFF) are written that way, and an underscore that would
// start such an escape in the text itself is written "_x005F_"; markup
// characters become their entities (unless `entities` is false, for a writer
// that makes them itself).
void appendCellText(std::string& xml, std::string_view text, bool entities = true);

}  // namespace zor
