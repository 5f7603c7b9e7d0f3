#pragma once
// The active sheet of an .xls: a BIFF5/BIFF7/BIFF8 workbook inside a compound
// file, or an Excel 2.x-4.0 worksheet written as a bare BIFF stream.
#include <string>
#include <string_view>

#include "exchange/workbook_reader.h"
#include "exchange/xls/xls_sheet_reader.h"

namespace zor::xls {

// True when the bytes start as a bare BIFF2-BIFF4 stream does (a BOF record).
bool looksLikeBareBiff(std::string_view head);

// Reads the active sheet of a whole workbook stream; the fault, if any, is in
// words for the operator without the file's name.
ReadOutcome readWorkbookStream(std::string_view stream, SheetSink& sink,
                               const SheetReadOptions& options);

// The same from the bytes of a whole file (compound file or bare BIFF).
ReadOutcome readXlsBytes(std::string_view file, SheetSink& sink, const SheetReadOptions& options);

}  // namespace zor::xls

namespace zor {

ReadOutcome readXlsActiveSheet(const std::string& path, SheetSink& sink,
                               const SheetReadOptions& options);

}  // namespace zor
