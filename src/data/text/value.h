#pragma once
// The value of one cell: UTF-8 text, or null. Dates are held as text in the
// canonical form "yyyy-MM-dd" (or "yyyy-MM-dd HH:mm:ss" when the time is not
// midnight); the column type says how the database binds them.
#include <optional>
#include <string>
#include <string_view>

namespace zor {

using Text = std::optional<std::string>;
using TextView = std::optional<std::string_view>;

inline Text toText(TextView v) { return v ? Text(std::string(*v)) : std::nullopt; }

// Removes leading and trailing space characters (only ' ', as the system's Trim does).
std::string_view trimSpaces(std::string_view s);

// Removes leading and trailing spaces and tabs, as profile files and
// connection strings are read.
std::string_view trimBlanks(std::string_view s);

// Null, or empty once the spaces around it are removed.
bool isBlank(TextView v);

}  // namespace zor
