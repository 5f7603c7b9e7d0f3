#pragma once
// A thin RAII layer over the ODBC C API: one class per handle kind, each
// freeing its handle, and the driver's diagnostics as text. Values are bound
// as parameters (text as UTF-8, dates as timestamp structs); nothing here
// pastes a value into SQL text.
#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/text/date.h"
#include "data/text/value.h"

namespace zor::odbc {

// The diagnostic records of a handle, joined into one text ("[state] message").
std::string diagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

inline bool succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

class Environment {
  public:
    Environment();
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    SQLHENV handle() const { return env_; }
    bool valid() const { return env_ != SQL_NULL_HENV; }

  private:
    SQLHENV env_ = SQL_NULL_HENV;
};

class Connection {
  public:
    explicit Connection(Environment& env);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    SQLHDBC handle() const { return dbc_; }
    bool connect(const std::string& connectString);
    void disconnect();
    bool connected() const { return connected_; }
    bool setAutoCommit(bool on);
    bool endTransaction(bool commit);
    // The database product the driver reports (SQL_DBMS_NAME), e.g. "PostgreSQL".
    std::string dbmsName();
    // The last failure's diagnostics.
    const std::string& error() const { return error_; }

  private:
    bool check(SQLRETURN rc);

    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
    std::string error_;
};

// One parameter as the statement reads it: text (or null) and how to bind it.
struct ParamView {
    TextView value;
    bool isDate = false;
};

class Statement {
  public:
    explicit Statement(Connection& conn);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return stmt_ != SQL_NULL_HSTMT; }
    bool prepare(std::string_view sql);
    // Binds the values and executes the prepared statement. A date parameter
    // whose text is not a date fails here, before the driver sees it.
    bool execute(std::span<const ParamView> params);
    // Executes once, without preparing first.
    bool executeDirect(std::string_view sql, std::span<const ParamView> params = {});
    // Rows the last insert, update or delete touched.
    long rowsAffected();

    // The result set: its column names (length taken from the terminator, since
    // the driver manager reports a byte count for wide names), then rows.
    int columnCount();
    std::string columnName(int column);  // 0-based
    bool fetch();                        // false at the end or on failure (see error())
    // One cell of the current row: text as UTF-8 or null; a date column as
    // "yyyy-MM-dd[ HH:mm:ss]".
    bool getText(int column, Text& out);
    bool getDate(int column, Text& out);
    void closeCursor();

    // Catalog: the tables (type TABLE) of the data source.
    bool tables();

    const std::string& error() const { return error_; }
    SQLHSTMT handle() const { return stmt_; }

  private:
    bool check(SQLRETURN rc);
    bool bind(std::span<const ParamView> params);
    void noteResult(bool ok);

    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
    bool cursorOpen_ = false;
    std::string error_;
    // One bound buffer per parameter, kept across runs.
    struct Slot {
        enum Kind { None, Text, Date } bound = None;
        std::vector<char> text;
        SQL_TIMESTAMP_STRUCT timestamp{};
        SQLLEN indicator = 0;
    };
    std::vector<Slot> slots_;
    std::string buffer_;  // a cell read in pieces
};

// A timestamp struct from a cell's date text; nullopt when it is no date.
std::optional<SQL_TIMESTAMP_STRUCT> toTimestamp(std::string_view text);

}  // namespace zor::odbc
