#pragma once
// "--columns A,B,…": which sheet column each student column comes from, for
// import, check and load. Without it the file's header decides (by position
// for the export's own layout), and a mapping by names is told on `err`.
#include <ostream>
#include <string>

#include "exchange/column_mapping.h"

namespace CLI {
class App;
}

namespace zor {

void addColumnsOption(CLI::App& sub, std::string& text);

// The mapping to read `file` with: the header's, or the one `text` gives.
// Returns kExitOk, or the exit code after the reason was written on `err`.
int columnsForFile(const std::string& file, const std::string& text, ColumnMapping& mapping,
                   std::ostream& err);

}  // namespace zor
