#pragma once
// Reading the worksheet part. Large sheets are inflated in blocks cut at row
// boundaries, the blocks parsed on several threads and their rows delivered
// to the sink in sheet order; small ones go to one parser.
#include "exchange/workbook_reader.h"
#include "exchange/xlsx/xlsx_package.h"
#include "exchange/xlsx/xlsx_worksheet.h"

namespace zor::xlsx {

ReadOutcome readSheetPart(ZipArchive& zip, const ZipArchive::Entry& entry,
                          const SheetContext& context, SheetSink& sink,
                          const SheetReadOptions& options);

}  // namespace zor::xlsx
