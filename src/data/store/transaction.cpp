/*
 * Wraps one ODBC connection: it opens it, finds the dialect of the store behind it, and runs
 * statements and transactions on it. Outside begin() and commit() or rollback() each statement
 * commits by itself. Both execute() and query() go through run(), which reports its own failures
 * and leaves it to the caller to record success. Outcomes are left in SQLCode, SQLErrText and
 * SQLErrDetails, which the next call that sets a result overwrites, so a caller must read them
 * before going on.
 */
#include "data/store/transaction.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "data/store/block_fetch.h"
#include "data/store/driver_logs.h"
#include "data/store/odbc.h"
#include "data/store/store_fault.h"
#include "data/text/ascii.h"

namespace zor {

namespace {
// The views point into `params` and copy no text, so the parameters must outlive the execution. A
// null value stays null, and the flag marks date-times.
std::vector<odbc::ParamView> views(std::span<const SqlParam> params) {
    std::vector<odbc::ParamView> out;
    out.reserve(params.size());
    for (const auto& p : params)
        out.push_back(
            {p.value ? TextView(*p.value) : std::nullopt, p.type == ColumnType::DateTime});
    return out;
}
}  // namespace

Transaction::Transaction() = default;
Transaction::~Transaction() { disconnect(); }

std::string Transaction::connectString() const {
    // DBParm holds "ConnectString='...'"; anything else is taken as the string itself.
    std::string_view parm = DBParm;
    const std::string_view marker = "ConnectString='";
    if (const auto at = parm.find(marker); at != std::string_view::npos) {
        parm = parm.substr(at + marker.size());
        // Without a closing quote, find gives npos and the rest of the text is taken.
        parm = parm.substr(0, parm.find('\''));
    }
    std::string out;
    // Rebuilds the string item by item: "DSN=a; UID=; PWD=x" becomes "DSN=a;PWD=x". An item
    // without "=" counts as a key with an empty value, so a bare UID is dropped as well.
    while (!parm.empty()) {
        const auto semi = parm.find(';');
        const std::string_view item = trimBlanks(parm.substr(0, semi));
        parm = semi == std::string_view::npos ? std::string_view{} : parm.substr(semi + 1);
        if (item.empty()) continue;
        const auto eq = item.find('=');
        const std::string_view key = trimBlanks(item.substr(0, eq));
        const std::string_view value =
            eq == std::string_view::npos ? std::string_view{} : trimBlanks(item.substr(eq + 1));
        // An empty UID= would override the user name a server data source names.
        if ((equalsIgnoringAsciiCase(key, "UID") || equalsIgnoringAsciiCase(key, "PWD")) &&
            value.empty())
            continue;
        if (!out.empty()) out.push_back(';');
        out.append(item);
    }
    return out;
}

// Success clears both texts, so that no earlier error is left beside an SQLCode of 0.
void Transaction::setResult(bool ok, std::string_view errorText, std::string_view details) {
    SQLCode = ok ? 0 : -1;
    SQLErrText = ok ? std::string() : std::string(errorText);
    SQLErrDetails = ok ? std::string() : std::string(details);
}

bool Transaction::connect() {
    disconnect();
    copySettings.clear();
    refusedUnknownStore_ = false;
    // The environment is made once and kept for later connects; only the connection is replaced.
    if (!env_) env_ = std::make_unique<odbc::Environment>();
    if (!env_->valid()) {
        setResult(false, "无法分配 ODBC 环境句柄");
        return false;
    }
    conn_ = std::make_unique<odbc::Connection>(*env_);
    if (!conn_->connect(connectString())) {
        // The error belongs to the connection, so it is copied out before the reset.
        setResult(false, conn_->error());
        conn_.reset();
        return false;
    }
    // Between commands the connection commits each statement by itself, so
    // that no transaction, not even a read, stays open.
    conn_->setAutoCommit(true);
    // The one place the kind of store is asked; everything else asks its dialect.
    const std::string dbms = conn_->dbmsName();
    const SqlDialect* dialect = dialectOfDbms(dbms);
    if (!dialect) {
        setResult(false, unknownStoreText(dbms));
        refusedUnknownStore_ = true;
        conn_.reset();
        return false;
    }
    // Set only for a known store; a refused one leaves the earlier dialect in place.
    dialect_ = dialect;
    const SqlDialect::SessionSettings session = dialect_->sessionSettings();
    odbc::Statement settings(*conn_);
    if (!settings.executeDirect(session.sql) && session.required) {
        setResult(false, settings.error());
        conn_.reset();
        return false;
    }
    setResult(true);
    return true;
}

void Transaction::disconnect() {
    if (!conn_) return;
    conn_.reset();
    // Otherwise begin() on the next connection would believe a transaction was already open and
    // leave autocommit on.
    inTransaction_ = false;
}

bool Transaction::isConnected() const { return conn_ && conn_->connected(); }

bool Transaction::begin() {
    if (!isConnected()) {
        setResult(false, "数据库未连接");
        return false;
    }
    // A second begin() joins the open transaction. Nothing counts the nesting, so the first
    // commit() or rollback() ends it for both.
    if (inTransaction_) {
        setResult(true);
        return true;
    }
    if (!conn_->setAutoCommit(false)) {
        setResult(false, conn_->error());
        return false;
    }
    inTransaction_ = true;
    setResult(true);
    return true;
}

bool Transaction::commit() {
    if (!isConnected() || !inTransaction_) {
        setResult(false, "没有进行中的事务");
        return false;
    }
    const bool ok = conn_->endTransaction(true);
    // A commit fails for the store as a whole: busy, read-only, full.
    const WriteFailure failure = ok ? WriteFailure{} : storeWriteFailure(*dialect_, conn_->error());
    // In ODBC, switching autocommit on commits whatever transaction is still open, so a failed
    // commit has to be rolled back before the next line.
    if (!ok) conn_->endTransaction(false);
    conn_->setAutoCommit(true);
    inTransaction_ = false;
    setResult(ok, failure.text, failure.details);
    return ok;
}

// Sets no result, so the error that led to the rollback can still be read afterwards.
void Transaction::rollback() {
    if (!isConnected() || !inTransaction_) return;
    conn_->endTransaction(false);
    conn_->setAutoCommit(true);
    inTransaction_ = false;
}

// A null return means the error is already recorded. `rowsWanted` is false for execute(), which
// never fetches, and true for query().
std::unique_ptr<odbc::Statement> Transaction::run(std::string_view sql,
                                                  std::span<const SqlParam> params,
                                                  bool rowsWanted) {
    if (!isConnected()) {
        setResult(false, "数据库未连接");
        return nullptr;
    }
    auto stmt = std::make_unique<odbc::Statement>(*conn_);
    // A driver that steps a query as its rows are fetched (SQLite3's, see
    // connectStore) would run a statement it takes for a query, a PRAGMA
    // giving a value or a WITH before a write, only once its rows are fetched:
    // a static cursor makes it run such a statement here and now.
    if (!rowsWanted && dialect_->runsQueriesAsFetched())
        SQLSetStmtAttr(stmt->handle(), SQL_ATTR_CURSOR_TYPE,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_CURSOR_STATIC)), 0);
    if (!stmt->executeDirect(sql, views(params))) {
        setResult(false, stmt->error());
        return nullptr;
    }
    return stmt;
}

long Transaction::execute(std::string_view sql, std::span<const SqlParam> params) {
    const auto stmt = run(sql, params, false);
    if (!stmt) return -1;
    long n = stmt->rowsAffected();
    // ODBC reports -1 when the number of rows is unknown. That becomes 0, because -1 is this
    // method's sign of failure.
    if (n < 0) n = 0;
    setResult(true);
    return n;
}

long Transaction::query(std::string_view sql, std::span<const SqlParam> params,
                        std::span<const ColumnType> resultTypes, std::vector<PackedRow>& out,
                        WorkProgress* progress) {
    return query(
        sql, params, resultTypes,
        [&out](std::span<const TextView> cells) { out.emplace_back(cells); }, progress);
}

long Transaction::query(std::string_view sql, std::span<const SqlParam> params,
                        std::span<const ColumnType> resultTypes,
                        const std::function<void(std::span<const TextView>)>& row,
                        WorkProgress* progress) {
    const auto executed = run(sql, params, true);
    if (!executed) return -1;
    odbc::Statement& stmt = *executed;
    // Not a vector<bool>, which has no span.
    const std::unique_ptr<bool[]> dates(new bool[resultTypes.size() + 1]);
    for (std::size_t c = 0; c < resultTypes.size(); ++c)
        dates[c] = resultTypes[c] == ColumnType::DateTime;
    long count = 0;
    std::string error;
    const bool ok = odbc::fetchRowViews(
        stmt, std::span<const bool>(dates.get(), resultTypes.size()),
        [&](std::span<const TextView> cells) {
            // Rows are handed over as they arrive, so when a later fetch fails the caller has
            // already received some, although the result is -1.
            row(cells);
            ++count;
        },
        error, progress);
    if (!ok) {
        setResult(false, error);
        return -1;
    }
    stmt.closeCursor();
    setResult(true);
    return count;
}

// An empty list can mean a failure or a store without tables; SQLCode tells which.
std::vector<std::string> Transaction::tableNames() {
    std::vector<std::string> names;
    if (!isConnected()) {
        setResult(false, "数据库未连接");
        return names;
    }
    odbc::Statement stmt(*conn_);
    if (!stmt.tables()) {
        setResult(false, stmt.error());
        return names;
    }
    Text name;
    // The loop ends both at the last row and on an error, so the statement's error text is checked
    // after it. Columns count from zero here: TABLE_NAME is the third in ODBC's table listing.
    while (stmt.fetch())
        if (stmt.getText(2, name) && name) names.push_back(*name);  // TABLE_NAME
    const bool ok = stmt.error().empty();
    stmt.closeCursor();
    setResult(ok, stmt.error());
    return names;
}

// One shared transaction, built on the first call and disconnected by its destructor when the
// program exits.
Transaction& SQLCA() {
    static Transaction t;
    return t;
}

void prepareLocaleForOdbc() {
    keepDriverLogsOff();
    // Takes up the locale of the user's environment; nl_langinfo below reports on the locale in
    // force, so it must come after this.
    std::setlocale(LC_ALL, "");
    const char* codeset = nl_langinfo(CODESET);
    const bool utf8 =
        codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    // Only the character type is replaced, so the other categories keep the user's settings.
    if (!utf8) std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace zor
