#pragma once
// One worksheet substream delivered to a sheet sink in row order. Cells are
// found in a first pass (most files keep them in order, some do not), then
// decoded row by row, so memory grows with the number of cells, never with
// the texts the rows repeat.
#include <cstddef>
#include <string>
#include <string_view>

#include "exchange/workbook_reader.h"
#include "exchange/xls/xls_globals.h"

namespace zor::xls {

// Reads the worksheet whose BOF is at `bof` in `stream`, and the shared
// strings of `globals` on the way.
ReadOutcome readWorksheet(std::string_view stream, std::size_t bof, WorkbookGlobals& globals,
                          SheetSink& sink, const SheetReadOptions& options);

}  // namespace zor::xls
