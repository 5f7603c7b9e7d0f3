#pragma once
// The parse of an XML Spreadsheet 2003 document: which worksheet is active
// (ExcelWorkbook's ActiveSheet, else the one marked Selected, else the
// first), and the rows of one worksheet with their cells' number formats
// from the Styles, ss:Index gaps, and MergeAcross/MergeDown as merged ranges.
#include <cstddef>
#include <string>
#include <string_view>

#include "exchange/workbook_reader.h"

namespace zor::spreadsheetml {

// The 0-based index of the active worksheet of the document (UTF-8, or an
// encoding expat knows); empty `fault` on success.
struct ActiveWorksheet {
    std::size_t index = 0;
    std::string fault;
};
ActiveWorksheet findActiveWorksheet(std::string_view document, const char* encoding);

// Reads worksheet `index` of the document into the sink.
ReadOutcome readWorksheet(std::string_view document, const char* encoding, std::size_t index,
                          SheetSink& sink, const SheetReadOptions& options);

}  // namespace zor::spreadsheetml
