#include "app/data_source_connection.h"

#include "app/datasource_definition.h"
#include "app/server_database.h"
#include "data/transaction.h"

namespace zor {

bool connectDataSource(Transaction& sqlca) {
    // The driver manager keeps its own copy of what it read of odbc.ini for a
    // while, which writes through odbcinst do not refresh; the driver named
    // first, as the data source names it now, is the one it loads (the driver
    // itself reads the rest of the data source afresh).
    const std::string driver = dataSourceValue("Driver");
    const bool nameable = !driver.empty() && driver.find_first_of("{};") == std::string::npos;
    sqlca.DBParm = nameable ? "ConnectString='DRIVER={" + driver + "};DSN=zor;UID=;PWD='"
                            : "ConnectString='DSN=zor;UID=;PWD='";
    if (!sqlca.connect()) return false;
    if (sqlca.dialect() != Dialect::PostgreSql || ensureServerTables(sqlca)) return true;
    const std::string reason = sqlca.SQLErrText;
    sqlca.disconnect();
    sqlca.setResult(false, reason);
    return false;
}

}  // namespace zor
