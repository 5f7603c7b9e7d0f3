#pragma once
// The active sheet of a BIFF workbook (.xls of the older office programs),
// read through libfreexl. freexl cannot tell which sheet was active when the
// workbook was saved, so the first sheet is read.
#include <string>

#include "exchange/workbook_reader.h"

namespace zor {

SheetReadResult readXlsSheet(const std::string& path, SheetSink& sink,
                             const SheetReadOptions& options);

}  // namespace zor
