#include "ui/sqlite_statistics.h"

#include <sqlite3.h>

namespace zor {

void turnOffSqliteMemoryStatistics() {
    // (refused, and harmless, once the library has started: it then keeps counting)
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

}  // namespace zor
