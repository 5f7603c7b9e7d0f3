#pragma once
// OpenDocument spreadsheets (.ods, as LibreOffice, WPS and Gnumeric save
// them): the active table of content.xml is the sheet.
#include <string>

#include "exchange/workbook_reader.h"

namespace zor {

ReadOutcome readOdsActiveSheet(const std::string& path, SheetSink& sink,
                               const SheetReadOptions& options);

}  // namespace zor
