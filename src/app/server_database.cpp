#include "app/server_database.h"

#include <algorithm>
#include <array>

#include "app/data_source_connection.h"
#include "app/operator.h"
#include "data/store/journal.h"
#include "data/store/table_ddl.h"
#include "data/store/transaction.h"
#include "data/tables/schema.h"

namespace zor {

namespace {
bool hasTable(const std::vector<std::string>& names, std::string_view table) {
    return std::find(names.begin(), names.end(), table) != names.end();
}
}  // namespace

bool ensureServerTables(Transaction& sqlca) {
    const std::array<const Table*, 2> tables{&studentTable(), &departmentTable()};
    const std::vector<std::string> ddl = schemaDdl(sqlca.dialect());
    std::vector<std::string> names = sqlca.tableNames();
    if (sqlca.SQLCode != 0) {
        sqlca.setResult(false, std::string(kTablesNotCreated) + sqlca.SQLErrText);
        return false;
    }
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (hasTable(names, tables[i]->name)) continue;
        if (sqlca.execute(ddl[i]) >= 0) continue;
        // Two desks starting at once on a new database: the other one's table counts.
        const std::string reason = sqlca.SQLErrText;
        names = sqlca.tableNames();
        if (!hasTable(names, tables[i]->name)) {
            sqlca.setResult(false, std::string(kTablesNotCreated) + reason);
            return false;
        }
    }
    // A 表1 made now (a new database, or one whose tables were dropped) gets
    // the journal, or the triggers of the journal kept.
    if (!hasTable(names, studentTable().name) && !makeJournal(sqlca)) {
        sqlca.setResult(false, std::string(kTablesNotCreated) + sqlca.SQLErrText);
        return false;
    }
    sqlca.setResult(true);
    return true;
}

int connectServerAtStart(Transaction& sqlca, Operator& op) {
    const StoreConnection connection = connectStore(sqlca);
    if (connection == StoreConnection::Connected) return 0;
    const std::string& reason = sqlca.SQLErrText;
    op.message("提示", connection == StoreConnection::Unusable
                           ? reason
                           : std::string(kServerUnreachable) + reason);
    return 1;
}

}  // namespace zor
