#include "app/data_source_connection.h"

#include "app/server_database.h"
#include "data/transaction.h"

namespace zor {

bool connectDataSource(Transaction& sqlca) {
    sqlca.DBParm = "ConnectString='DSN=zor;UID=;PWD='";
    if (!sqlca.connect()) return false;
    if (sqlca.dialect() != Dialect::PostgreSql || ensureServerTables(sqlca)) return true;
    const std::string reason = sqlca.SQLErrText;
    sqlca.disconnect();
    sqlca.setResult(false, reason);
    return false;
}

}  // namespace zor
