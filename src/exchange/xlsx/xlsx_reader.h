#pragma once
// The active sheet of an Office Open XML workbook (.xlsx/.xlsm), read straight
// from the zip: the sheet part is inflated and parsed in chunks, so memory
// stays small whatever the number of rows.
#include <string>

#include "exchange/workbook_reader.h"

namespace zor {

ReadOutcome readXlsxActiveSheet(const std::string& path, SheetSink& sink,
                                const SheetReadOptions& options);

// Whether the active sheet may hold merged ranges (they follow the rows in the
// part): false only when its text, inflated once, nowhere names mergeCell.
// True for a package it cannot read, so that the caller takes the careful path.
bool xlsxActiveSheetMayMerge(const std::string& path);

}  // namespace zor
