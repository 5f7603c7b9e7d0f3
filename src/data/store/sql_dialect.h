#pragma once
// The kinds of store the system runs on: the embedded SQLite file of one desk,
// and a PostgreSQL server several desks share. The statements are the same on
// both; what differs (a few clauses, how many rows go to one statement, what
// the store's errors mean, how it keeps the layout's version, what a desk does
// for it) is asked of the store's dialect, chosen once when a connection is
// made (Transaction::dialect). A store of another kind is refused there.
#include <string>
#include <string_view>
#include <vector>

namespace zor {

// (store_fault.h names the faults; it takes a dialect in turn)
enum class StoreFault;

class SqlDialect {
  public:
    virtual ~SqlDialect() = default;

    // The store's kind, for messages and test names.
    virtual std::string_view name() const = 0;

    // A table or column name as SQL text names it: in double quotes, which
    // both stores read as an identifier (the names are Chinese, and never hold
    // a quote).
    virtual std::string quoted(std::string_view identifier) const;

    // The clause after a text column's type that makes it compare and sort by
    // its bytes (code points).
    virtual std::string_view textCollation() const = 0;
    // Whether the store refuses a text longer than its VARCHAR width by itself
    // (otherwise the table's CHECK does).
    virtual bool enforcesTextWidths() const = 0;

    // Locks the rows a read returns until the transaction ends, so that no
    // other desk changes them between the read and the write.
    virtual std::string_view lockRowsClause() const = 0;
    // A date parameter where nothing else gives its type (a list of VALUES
    // that is no insert's).
    virtual std::string_view dateParameter() const = 0;

    // How many new rows go to one statement: multi-row VALUES lists, or one
    // array per column (one round trip to a server, whatever the count).
    enum class MultiRowInsert { ValueLists, ColumnArrays };
    virtual MultiRowInsert multiRowInsert() const = 0;
    // Whether rows written in key order (and many deletions made in that
    // order) spare the store work: pages of its key index changed once.
    virtual bool writesFasterInKeyOrder() const = 0;

    // Savepoints inside the transaction of a command.
    virtual std::string savepoint(std::string_view name) const;
    virtual std::string rollbackToSavepoint(std::string_view name) const;
    virtual std::string releaseSavepoint(std::string_view name) const;

    // What a failed statement means, from the driver's diagnostics
    // ("[SQLSTATE] message" records, as odbc::diagnostics joins them).
    virtual StoreFault fault(std::string_view diagnostics) const = 0;

    // The settings a new connection gets, and whether the connection is
    // refused when the store refuses them (otherwise they are only a help).
    struct SessionSettings {
        std::string sql;
        bool required = false;
    };
    virtual SessionSettings sessionSettings() const = 0;
    // Whether the driver runs a statement it takes for a query (a PRAGMA giving
    // a value, a WITH before a write) only as its rows are fetched.
    virtual bool runsQueriesAsFetched() const = 0;

    // The store's page cache: the query giving its size, empty when the
    // store has none of its own; and the statement that sets it (a negative
    // size counts kibibytes).
    virtual std::string_view pageCacheQuery() const = 0;
    virtual std::string pageCacheSetting(std::string_view size) const;

    // Whether the store is a file of this desk (backed up by copying it, its
    // tables made with the file); otherwise a server whose first desk makes
    // the tables a new database lacks.
    virtual bool isDeskFile() const = 0;

    // The layout's version: where the store keeps it (a table that may be
    // missing, or nothing to look for when empty), the query giving it, the
    // statements that mark it, and the statement that makes another desk's
    // upgrade wait for this one's (empty when the store's first write does).
    virtual std::string_view versionTable() const = 0;
    virtual std::string versionQuery() const = 0;
    virtual std::vector<std::string> versionMarking(int version) const = 0;
    virtual std::string upgradeLock() const = 0;
};

const SqlDialect& sqliteDialect();
const SqlDialect& postgresDialect();

// The dialect of a connection, from the name its driver reports for the
// database product (SQL_DBMS_NAME); null for a store of another kind.
const SqlDialect* dialectOfDbms(std::string_view dbmsName);

// "本程序不支持数据库 …": the words for a store of another kind.
std::string unknownStoreText(std::string_view dbmsName);

}  // namespace zor
