#include "app/data_source_connection.h"

#include "app/datasource_definition.h"
#include "app/server_database.h"
#include "app/server_datasource.h"
#include "data/store/journal.h"
#include "data/store/schema_version.h"
#include "data/store/transaction.h"

namespace zor {

namespace {
// Whether the driver a data source names (by its odbcinst.ini name or as its
// library) is the SQLite3 driver.
bool isSqliteDriver(const std::string& driver) {
    if (driver.empty()) return false;
    const std::string library = installedDriverValue(driver, "Driver");
    return (library.empty() ? driver : library).find("libsqlite3odbc") != std::string::npos;
}
}  // namespace

StoreConnection connectStore(Transaction& sqlca) {
    // The driver manager keeps its own copy of what it read of odbc.ini for a
    // while, which writes through odbcinst do not refresh; the driver named
    // first, as the data source names it now, is the one it loads (the driver
    // itself reads the rest of the data source afresh).
    const std::string driver = dataSourceValue("Driver");
    const bool nameable = !driver.empty() && driver.find_first_of("{};") == std::string::npos;
    std::string parm = nameable ? "DRIVER={" + driver + "};DSN=zor;" : "DSN=zor;";
    // The SQLite3 driver then reads a result a row at a time as it is fetched,
    // instead of copying the whole of it first (a million students, several
    // hundred megabytes).
    if (isSqliteDriver(driver)) parm += "StepAPI=1;";
    sqlca.DBParm = "ConnectString='" + parm + "UID=;PWD='";
    if (!sqlca.connect())
        return sqlca.refusedUnknownStore() ? StoreConnection::Unusable
                                           : StoreConnection::Unreachable;
    // The upgrade comes first: tables made afterwards are in today's layout.
    // The embedded store's journal is kept by triggers of the connection's own.
    if (upgradeSchema(sqlca) &&
        (sqlca.dialect().isDeskFile() ? startJournal(sqlca) : ensureServerTables(sqlca))) {
        if (!sqlca.dialect().isDeskFile()) sqlca.copySettings = serverCopySettings();
        return StoreConnection::Connected;
    }
    const std::string reason = sqlca.SQLErrText, details = sqlca.SQLErrDetails;
    sqlca.disconnect();
    sqlca.setResult(false, reason, details);
    return StoreConnection::Unusable;
}

}  // namespace zor
