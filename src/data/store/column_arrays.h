#pragma once
// Many rows in one statement on the server: each column's values of a part
// as one PostgreSQL array text ("{"a","b",NULL}"), the statement
// INSERT ... SELECT * FROM unnest(CAST(? AS VARCHAR[]), ...). Twelve parameters
// carry thousands of rows, which the server reads nearly as fast as COPY.
#include <optional>
#include <string>

#include "data/text/value.h"

namespace zor {

// Appends one element to an array text being built (without its braces):
// null as NULL, text in double quotes with '"' and '\' escaped.
void appendArrayElement(std::string& array, TextView value);

// A date cell as an element: blank as null, a date as "yyyy-MM-dd HH:mm:ss";
// nullopt when the text is no date.
std::optional<Text> dateElement(TextView value);

}  // namespace zor
