#pragma once
// Web pages that web systems write as "Excel" files (an HTML table, often in
// GBK, named .xls): the first table that holds a row is the sheet.
#include <string>

#include "exchange/file_probe.h"
#include "exchange/workbook_reader.h"

namespace zor {

bool isHtmlTablePage(FileProbe& file);

ReadOutcome readHtmlTable(const std::string& path, SheetSink& sink,
                          const SheetReadOptions& options);

}  // namespace zor
