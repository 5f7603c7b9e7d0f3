#pragma once
// The width of a text column counts characters, as both stores count them
// (PostgreSQL's VARCHAR(n) in a UTF-8 database, SQLite's LENGTH in the CHECK of
// each column). Every write checks the values here first, so that an over-long
// value is refused the same way on both stores, naming the row and the value,
// instead of in each driver's words.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "data/tables/schema.h"
#include "data/text/value.h"

namespace zor {

// Characters of a UTF-8 text (a byte that is no valid start counts as one).
std::size_t characterCount(std::string_view utf8);

// True when the value fits the column (null and dates always do).
bool fitsColumn(const Column& column, TextView value);

// "字段<家庭住址>的值“…”有 52 个字符，超过了 50 个字符的上限", or nullopt when it fits.
std::optional<std::string> columnWidthFault(const Column& column, TextView value);

}  // namespace zor
