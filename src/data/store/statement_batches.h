#pragma once
// Many rows to a statement: a desk on the shared server pays one round trip
// per statement, so inserts, updates and deletes carry hundreds of rows each
// (multi-row VALUES lists and IN lists, understood alike by SQLite and
// PostgreSQL). psqlODBC's parameter arrays would cost a round trip per row.
#include <cstddef>
#include <string>
#include <string_view>

namespace zor {

// The server describes a statement's parameters in one message, which the
// client library refuses beyond 30,000 bytes (4 per parameter); SQLite takes
// up to 32,766.
inline constexpr std::size_t kMaxParametersPerStatement = 6000;
inline constexpr std::size_t kMaxRowsPerStatement = 500;

// Rows one statement carries when each binds `parametersPerRow` values.
constexpr std::size_t rowsPerStatement(std::size_t parametersPerRow) {
    const std::size_t fit = parametersPerRow ? kMaxParametersPerStatement / parametersPerRow : 1;
    return fit < 1 ? 1 : (fit > kMaxRowsPerStatement ? kMaxRowsPerStatement : fit);
}

// SQLite's ODBC driver compiles an INSERT, UPDATE or DELETE anew on every
// execute (a multi-row statement of 6,000 parameters costs more to compile
// than to run) and keeps only a query compiled from its prepare on. It takes
// any statement beginning with WITH for a query (SQLite 3.8.5 on), and SQLite
// runs "WITH ... INSERT" as the plain insert, the unused table expression
// costing nothing. The row count of such a statement is no count of rows
// written, so only statements whose count nobody reads may carry it.
inline constexpr std::string_view kKeptCompiledPrefix = "WITH kept_compiled(x) AS (SELECT 1) ";

// "?, ?, ?": `count` parameter markers.
std::string parameterMarkers(std::size_t count);

// "(?, ?), (?, ?)": `rows` lists of `width` markers each.
std::string valueLists(std::size_t rows, std::size_t width);

// The same with one list given, e.g. "(?, CAST(? AS TIMESTAMP), ?)", repeated.
std::string valueLists(std::size_t rows, const std::string& oneList);

}  // namespace zor
