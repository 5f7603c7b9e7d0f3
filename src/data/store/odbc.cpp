/*
 * Wraps ODBC handles so that SQL runs with bound parameters and results come back as text. An
 * Environment must be valid before a Connection can be allocated from it, and a Connection must be
 * connected before a Statement can be. A run passes through closeCursor, bind, the driver call and
 * noteResult; rows are then read with fetch and getText or getDate. Driver return codes are mostly
 * judged by the check method of Connection or Statement, which stores the diagnostics in error_. A
 * success does not clear error_, so its text means something only after a failure.
 */
#include "data/store/odbc.h"

#include <algorithm>
#include <cstring>

namespace zor::odbc {

// Records are numbered from 1 and read until the driver has no more. A message too long for the
// buffer comes back cut, with a success-with-info code, so it is still kept.
std::string diagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::string out;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[8] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            SQLGetDiagRec(handleType, handle, i, state, &native, message, sizeof message, &length);
        if (!succeeded(rc)) break;
        if (!out.empty()) out.push_back('\n');
        out.append("[").append(reinterpret_cast<const char*>(state)).append("] ");
        out.append(reinterpret_cast<const char*>(message));
    }
    return out;
}

// ---- Environment

Environment::Environment() {
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) {
        env_ = SQL_NULL_HENV;
        return;
    }
    // The version has to be declared before a connection handle is allocated from this
    // environment; ODBC refuses the allocation otherwise. The number travels in the pointer
    // argument itself.
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
}

Environment::~Environment() {
    if (env_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

// ---- Connection

Connection::Connection(Environment& env) {
    if (!env.valid() || !succeeded(SQLAllocHandle(SQL_HANDLE_DBC, env.handle(), &dbc_))) {
        dbc_ = SQL_NULL_HDBC;
        error_ = "无法分配 ODBC 连接句柄";
    }
}

Connection::~Connection() {
    disconnect();
    if (dbc_ != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
}

// Falls back to a fixed text when the driver leaves no record, so error_ is never empty after a
// failed call.
bool Connection::check(SQLRETURN rc) {
    if (succeeded(rc)) return true;
    error_ = diagnostics(SQL_HANDLE_DBC, dbc_);
    if (error_.empty()) error_ = "ODBC 操作失败";
    return false;
}

bool Connection::connect(const std::string& connectString) {
    if (dbc_ == SQL_NULL_HDBC) return false;
    // One handle carries one connection at a time, so an earlier one is ended first.
    disconnect();
    // The API takes a non-const pointer, hence the copy.
    std::string in = connectString;
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc =
        SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS, out,
                         sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    connected_ = check(rc);
    return connected_;
}

void Connection::disconnect() {
    // Makes a repeated call harmless: connect and the destructor both come through here whatever
    // the state.
    if (!connected_) return;
    // A transaction left open would make the disconnect fail.
    SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
    SQLDisconnect(dbc_);
    connected_ = false;
}

bool Connection::setAutoCommit(bool on) {
    const auto value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    return check(SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT,
                                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(value)), 0));
}

// Matters once setAutoCommit(false) has been called; until then the driver commits each statement
// by itself.
bool Connection::endTransaction(bool commit) {
    return check(SQLEndTran(SQL_HANDLE_DBC, dbc_, commit ? SQL_COMMIT : SQL_ROLLBACK));
}

std::string Connection::dbmsName() {
    char name[128] = {};
    SQLSMALLINT length = 0;
    if (!check(
            SQLGetInfo(dbc_, SQL_DBMS_NAME, name, static_cast<SQLSMALLINT>(sizeof name), &length)))
        return {};
    return name;
}

// ---- Statement

std::optional<SQL_TIMESTAMP_STRUCT> toTimestamp(std::string_view text) {
    const auto d = parseIsoDate(text);
    if (!d) return std::nullopt;
    // Value-initialised, so the fraction, which is not set below, is zero.
    SQL_TIMESTAMP_STRUCT ts{};
    ts.year = static_cast<SQLSMALLINT>(d->year);
    ts.month = static_cast<SQLUSMALLINT>(d->month);
    ts.day = static_cast<SQLUSMALLINT>(d->day);
    ts.hour = static_cast<SQLUSMALLINT>(d->hour);
    ts.minute = static_cast<SQLUSMALLINT>(d->minute);
    ts.second = static_cast<SQLUSMALLINT>(d->second);
    return ts;
}

Statement::Statement(Connection& conn) {
    if (!conn.connected() || !succeeded(SQLAllocHandle(SQL_HANDLE_STMT, conn.handle(), &stmt_))) {
        stmt_ = SQL_NULL_HSTMT;
        // A failed allocation leaves no statement handle to ask, so the driver reports the reason
        // on the connection.
        error_ = conn.connected() ? diagnostics(SQL_HANDLE_DBC, conn.handle()) : "数据库未连接";
    }
}

Statement::~Statement() {
    if (stmt_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
}

bool Statement::check(SQLRETURN rc) {
    // SQL_NO_DATA is no failure here: ODBC 3 returns it for an update or delete that matched no
    // row.
    if (succeeded(rc) || rc == SQL_NO_DATA) return true;
    error_ = diagnostics(SQL_HANDLE_STMT, stmt_);
    if (error_.empty()) error_ = "ODBC 语句执行失败";
    return false;
}

bool Statement::prepare(std::string_view sql) {
    if (!valid()) return false;
    std::string text(sql);
    return check(SQLPrepare(stmt_, reinterpret_cast<SQLCHAR*>(text.data()),
                            static_cast<SQLINTEGER>(text.size())));
}

bool Statement::bind(std::span<const ParamView> params) {
    // Each parameter stays bound to a buffer of its own across runs: binding
    // anew makes this driver prepare the statement again, every row.
    if (slots_.size() != params.size()) {
        // New slots mean new buffer addresses, so the driver's old bindings are dropped with them
        // and each parameter is bound again below.
        slots_.assign(params.size(), Slot{});
        SQLFreeStmt(stmt_, SQL_RESET_PARAMS);
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        const ParamView& p = params[i];
        Slot& slot = slots_[i];
        const auto number = static_cast<SQLUSMALLINT>(i + 1);
        if (p.isDate) {
            // A blank date is stored as null.
            const bool blank = isBlank(p.value);
            if (!blank) {
                const auto ts = toTimestamp(trimSpaces(*p.value));
                if (!ts) {
                    error_ = "“" + std::string(*p.value) + "”不是有效的日期";
                    return false;
                }
                slot.timestamp = *ts;
            }
            // The driver reads the indicator and the buffer through their bound addresses at
            // execution, so a later run only has to refresh their contents.
            slot.indicator =
                blank ? SQL_NULL_DATA : static_cast<SQLLEN>(sizeof(SQL_TIMESTAMP_STRUCT));
            // 19 is the length of "yyyy-MM-dd HH:mm:ss", with no fractional digits.
            if (slot.bound != Slot::Date &&
                !check(SQLBindParameter(stmt_, number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                                        SQL_TYPE_TIMESTAMP, 19, 0, &slot.timestamp, 0,
                                        &slot.indicator)))
                return false;
            slot.bound = Slot::Date;
            continue;
        }
        // The empty text is a zero-length value, not null.
        const std::size_t size = p.value ? p.value->size() : 0;
        // One byte more than the text, for the terminator. A first text of 5 bytes makes a buffer
        // of 256; a later one of 300 grows it to 301, which may move it and so forces a new
        // binding; a following one of 100 reuses it as bound.
        const bool grow = size + 1 > slot.text.size();
        if (grow) slot.text.resize(std::max<std::size_t>(size + 1, 256));
        if (size) std::memcpy(slot.text.data(), p.value->data(), size);
        slot.text[size] = '\0';
        slot.indicator = p.value ? static_cast<SQLLEN>(size) : SQL_NULL_DATA;
        if ((slot.bound != Slot::Text || grow) &&
            !check(SQLBindParameter(stmt_, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                    slot.text.size() - 1, 0, slot.text.data(),
                                    static_cast<SQLLEN>(slot.text.size()), &slot.indicator)))
            return false;
        slot.bound = Slot::Text;
    }
    return true;
}

void Statement::noteResult(bool ok) {
    // Closing the cursor of a statement that has none would make the driver
    // prepare it anew on every run.
    SQLSMALLINT columns = 0;
    // Only a result set has columns; an insert, update or delete reports 0 and leaves no cursor to
    // close.
    cursorOpen_ = ok && succeeded(SQLNumResultCols(stmt_, &columns)) && columns > 0;
}

bool Statement::execute(std::span<const ParamView> params) {
    if (!valid()) return false;
    // A statement whose cursor is still open cannot be executed again. Closing it keeps the
    // prepared text and the bindings.
    closeCursor();
    if (!bind(params)) return false;
    const bool ok = check(SQLExecute(stmt_));
    noteResult(ok);
    return ok;
}

bool Statement::executeDirect(std::string_view sql, std::span<const ParamView> params) {
    if (!valid()) return false;
    closeCursor();
    // Forgets how the slots were bound, so each parameter given here is bound afresh.
    slots_.clear();
    if (!bind(params)) return false;
    std::string text(sql);
    const bool ok = check(SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(text.data()),
                                        static_cast<SQLINTEGER>(text.size())));
    noteResult(ok);
    return ok;
}

long Statement::rowsAffected() {
    SQLLEN n = 0;
    if (!check(SQLRowCount(stmt_, &n))) return -1;
    return static_cast<long>(n);
}

int Statement::columnCount() {
    SQLSMALLINT n = 0;
    if (!check(SQLNumResultCols(stmt_, &n))) return -1;
    return n;
}

std::string Statement::columnName(int column) {
    SQLCHAR name[512] = {};
    SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    // ODBC counts columns from 1, the callers from 0.
    if (!check(SQLDescribeCol(stmt_, static_cast<SQLUSMALLINT>(column + 1), name, sizeof name,
                              &length, &type, &size, &digits, &nullable)))
        return {};
    // The reported length is not to be trusted for Chinese names; the terminator is.
    return std::string(reinterpret_cast<const char*>(name));
}

// The end of the rows and a failure both give false; only a failure writes error_.
bool Statement::fetch() {
    const SQLRETURN rc = SQLFetch(stmt_);
    if (rc == SQL_NO_DATA) return false;
    return check(rc);
}

// Reads the cell in pieces, each call continuing where the last stopped. For 1200 bytes the
// indicator reports what was left before each call, 1200, 689 and 178, and the pieces are 511, 511
// and 178 bytes, since a cut piece gives its last byte to the terminator. A null cell or a failure
// leaves `out` null; an empty text gives an empty value.
bool Statement::getText(int column, Text& out) {
    char chunk[512];
    SQLLEN indicator = 0;
    out.reset();
    buffer_.clear();
    while (true) {
        const SQLRETURN rc = SQLGetData(stmt_, static_cast<SQLUSMALLINT>(column + 1), SQL_C_CHAR,
                                        chunk, sizeof chunk, &indicator);
        if (rc == SQL_NO_DATA) break;
        if (!check(rc)) return false;
        if (indicator == SQL_NULL_DATA) return true;
        if (rc == SQL_SUCCESS_WITH_INFO &&
            (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof chunk))) {
            buffer_.append(chunk, sizeof chunk - 1);  // truncated: the rest follows
            continue;
        }
        buffer_.append(chunk, static_cast<std::size_t>(indicator));
        break;
    }
    out = buffer_;
    return true;
}

bool Statement::getDate(int column, Text& out) {
    SQL_TIMESTAMP_STRUCT ts{};
    SQLLEN indicator = 0;
    out.reset();
    if (!check(SQLGetData(stmt_, static_cast<SQLUSMALLINT>(column + 1), SQL_C_TYPE_TIMESTAMP, &ts,
                          sizeof ts, &indicator)))
        return false;
    if (indicator == SQL_NULL_DATA) return true;
    // Fractions of a second are dropped.
    Date d{ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second};
    out = formatCellDate(d);
    return true;
}

// cursorOpen_ keeps this from reaching the driver when there is nothing to close.
void Statement::closeCursor() {
    if (valid() && cursorOpen_) SQLFreeStmt(stmt_, SQL_CLOSE);
    cursorOpen_ = false;
}

bool Statement::tables() {
    if (!valid()) return false;
    closeCursor();
    SQLCHAR type[] = "TABLE";
    const bool ok = check(SQLTables(stmt_, nullptr, 0, nullptr, 0, nullptr, 0, type, SQL_NTS));
    // A catalog call that succeeds always opens a result set, so the columns need not be counted
    // as in noteResult.
    cursorOpen_ = ok;
    return ok;
}

}  // namespace zor::odbc
