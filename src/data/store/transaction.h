#pragma once
// SQLCA: the one transaction object of the process. It holds the connection
// settings, the one ODBC connection every view uses, and after each operation
// SQLCode (0 success) and SQLErrText (the driver's words). Each command's
// writes run in one explicit transaction (a TransactionScope); no
// transaction, not even a read, stays open between commands.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/rows/row_buffer.h"
#include "data/rows/work_progress.h"
#include "data/store/postgres_copy.h"
#include "data/store/sql_dialect.h"
#include "data/tables/schema.h"
#include "data/text/value.h"

namespace zor {

namespace odbc {
class Environment;
class Connection;
class Statement;
}  // namespace odbc

// A value bound to a statement parameter. Dates are bound as timestamps.
struct SqlParam {
    Text value;
    ColumnType type = ColumnType::String;
};

class Transaction {
  public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // The one setting read: the data source and its user, e.g.
    // "ConnectString='DSN=zor;UID=;PWD='". The transaction sets auto-commit itself.
    std::string DBParm;

    // On the shared server: libpq's settings of a connection of its own to the
    // same database, for the bulk copies (copy_rows.h); empty when there is
    // none to be had (the embedded store). connect() empties it, the start
    // fills it in.
    CopySettings copySettings;

    // Outcome of the last operation.
    long SQLCode = 0;
    std::string SQLErrText;
    // The driver's own words behind SQLErrText when that holds the operator's
    // words for them (a write's failure); otherwise empty.
    std::string SQLErrDetails;

    // The ODBC connection string built from DBParm: the data source name, and
    // a user name or password only when not empty.
    std::string connectString() const;

    bool connect();  // SQLCode 0 on success
    void disconnect();
    bool isConnected() const;
    // The kind of store connected to (SQLite until a connect says otherwise).
    const SqlDialect& dialect() const { return *dialect_; }
    // The last connect reached a store of a kind the system does not know,
    // and refused it (unknownStoreText in SQLErrText).
    bool refusedUnknownStore() const { return refusedUnknownStore_; }

    // One command's writes.
    bool begin();
    bool commit();
    void rollback();
    bool inTransaction() const { return inTransaction_; }

    // Runs one statement with bound values; returns the rows it touched, or -1
    // (SQLCode/SQLErrText tell why).
    long execute(std::string_view sql, std::span<const SqlParam> params = {});

    // Runs a query; every result row is packed with cells typed by `resultTypes`
    // (dates as "yyyy-MM-dd[ HH:mm:ss]"). Returns the row count, or -1.
    // `progress` hears of the rows read so far and may stop the read
    // (odbc::kFetchStopped in SQLErrText).
    long query(std::string_view sql, std::span<const SqlParam> params,
               std::span<const ColumnType> resultTypes, std::vector<PackedRow>& out,
               WorkProgress* progress = nullptr);
    // The same with each row's cells handed to `row` as views that last until
    // it returns, for callers that keep only part of each row.
    long query(std::string_view sql, std::span<const SqlParam> params,
               std::span<const ColumnType> resultTypes,
               const std::function<void(std::span<const TextView>)>& row,
               WorkProgress* progress = nullptr);

    // Names of the tables the data source holds (for the start-up check).
    std::vector<std::string> tableNames();

    // The open connection, for code that prepares a statement once and runs it
    // for many rows (the views' updates); null when not connected.
    odbc::Connection* connection() { return isConnected() ? conn_.get() : nullptr; }
    // Records an operation's outcome: SQLCode 0, or -1 with the error text
    // and the driver's words behind it.
    void setResult(bool ok, std::string_view errorText = {}, std::string_view details = {});

  private:
    // Runs one statement with its values on a statement of its own; null, with
    // SQLCode and SQLErrText set, when not connected or the statement fails.
    // `rowsWanted`: the caller fetches the statement's rows (a query).
    std::unique_ptr<odbc::Statement> run(std::string_view sql, std::span<const SqlParam> params,
                                         bool rowsWanted);

    std::unique_ptr<odbc::Environment> env_;
    std::unique_ptr<odbc::Connection> conn_;
    bool inTransaction_ = false;
    const SqlDialect* dialect_ = &sqliteDialect();
    bool refusedUnknownStore_ = false;
};

// The process's transaction object.
Transaction& SQLCA();

// Sets the C locale from the environment, switching LC_CTYPE to C.UTF-8 when the
// codeset is not UTF-8, so that the driver manager passes Chinese names intact;
// and keeps the drivers' logs off (driver_logs.h). Called once before the
// first connect.
void prepareLocaleForOdbc();

}  // namespace zor
