#pragma once
// XML Spreadsheet 2003 files (the XML that Excel 2002/2003 saves and that
// many web systems write, named .xls): the active <Worksheet> is the sheet.
#include <string>

#include "exchange/file_probe.h"
#include "exchange/workbook_reader.h"

namespace zor {

bool isSpreadsheetXml(FileProbe& file);

ReadOutcome readSpreadsheetXml(const std::string& path, SheetSink& sink,
                               const SheetReadOptions& options);

}  // namespace zor
