#pragma once
// Many rows to a statement: a desk on the shared server pays one round trip
// per statement, so inserts, updates and deletes carry hundreds of rows each
// (multi-row VALUES lists and IN lists, understood alike by SQLite and
// PostgreSQL). psqlODBC's parameter arrays would cost a round trip per row.
#include <cstddef>
#include <string>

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

// "?, ?, ?": `count` parameter markers.
std::string parameterMarkers(std::size_t count);

// "(?, ?), (?, ?)": `rows` lists of `width` markers each.
std::string valueLists(std::size_t rows, std::size_t width);

// The same with one list given, e.g. "(?, CAST(? AS TIMESTAMP), ?)", repeated.
std::string valueLists(std::size_t rows, const std::string& oneList);

}  // namespace zor
