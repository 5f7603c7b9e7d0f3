#pragma once
// The tables a database holds, as its catalog (the system table MSysObjects,
// whose definition is always on page 2) lists them.
#include <cstdint>
#include <string>
#include <vector>

#include "exchange/access/access_file.h"
#include "exchange/access/access_table.h"

namespace zor::access {

// The user tables (no system or hidden catalog tables), in catalog order.
// Throws Fault for a catalog that cannot be read.
std::vector<TableDef> userTables(const AccessFile& file);

}  // namespace zor::access
