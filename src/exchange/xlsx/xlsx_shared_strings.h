#pragma once
// Reading the shared strings part. A large table (a million students bring a
// hundred megabytes of it) is inflated on the calling thread and cut before
// its items into blocks that workers parse at once, each block its own
// parser; the blocks' strings are published in order, while the sheet may
// already be read. A small table, or the rest of one whose text a plain cut
// cannot split safely, goes to one parser.
#include <string>

#include "exchange/xlsx/xlsx_package.h"
#include "exchange/xlsx/xlsx_string_table.h"
#include "exchange/xlsx/xlsx_workbook_parts.h"

namespace zor::xlsx {

// Reads the part into `out`, publishing its strings as they come, and
// finishes the table; empty on success, else the fault (the table's too).
std::string readSharedStrings(ZipArchive& zip, const ZipArchive::Entry& entry,
                              SharedStringTable& out);

}  // namespace zor::xlsx
