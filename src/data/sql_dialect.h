#pragma once
// The two kinds of store the system runs on: the embedded SQLite file of one
// desk, and a PostgreSQL server several desks share. The statements are the
// same on both; only a few clauses differ, and these are chosen here.
#include <string_view>

namespace zor {

enum class Dialect { Sqlite, PostgreSql };

// The dialect of a connection, from the name its driver reports for the
// database product (SQL_DBMS_NAME); anything else is taken as SQLite.
constexpr Dialect dialectOfDbms(std::string_view dbmsName) {
    return dbmsName.starts_with("PostgreSQL") ? Dialect::PostgreSql : Dialect::Sqlite;
}

// Text columns compare and sort by their bytes (code points) on both stores:
// SQLite's own way, and PostgreSQL's with the "C" collation.
constexpr std::string_view textCollation(Dialect d) {
    return d == Dialect::PostgreSql ? " COLLATE \"C\"" : "";
}

// Locks the rows a read returns until the transaction ends, so that no other
// desk changes them between the read and the write. SQLite locks the whole
// file for the writing transaction and knows no such clause.
constexpr std::string_view lockRowsClause(Dialect d) {
    return d == Dialect::PostgreSql ? " FOR UPDATE" : "";
}

// A date parameter where nothing else gives its type (a list of VALUES that
// is no insert's): PostgreSQL would take it for text. SQLite keeps dates as
// text and would turn a CAST to TIMESTAMP into a number.
constexpr std::string_view dateParameter(Dialect d) {
    return d == Dialect::PostgreSql ? "CAST(? AS TIMESTAMP)" : "?";
}

}  // namespace zor
