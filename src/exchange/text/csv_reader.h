#pragma once
// Delimited text (.csv/.txt) as one sheet: comma or tab separated, quoted
// fields as in RFC 4180, UTF-8 (with or without BOM), UTF-16 with BOM, and
// the GB18030 family for anything that is not valid UTF-8.
#include <string>
#include <string_view>

#include "exchange/workbook_reader.h"

namespace zor {

ReadOutcome readDelimitedText(const std::string& path, SheetSink& sink,
                              const SheetReadOptions& options);

// The same for text already in memory (the raw bytes of a file).
ReadOutcome readDelimitedBytes(const std::string& path, std::string_view bytes, SheetSink& sink,
                               const SheetReadOptions& options);

}  // namespace zor
