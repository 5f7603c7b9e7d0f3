#pragma once
// Student rows as tab-separated text, one row a line: fields separated by tabs,
// a tab, newline, carriage return or backslash inside a field written as \t,
// \n, \r or \\; null and empty both as an empty field; dates as yyyy-MM-dd.
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "data/row_buffer.h"
#include "data/value.h"

namespace zor {

// Writes rows of twelve fields (missing cells as empty fields).
void writeTsvRows(std::ostream& out, const std::vector<std::vector<Text>>& rows);
void writeTsvRows(std::ostream& out, const RowBuffer& rows);

// Reads rows; an empty field becomes null. A line ending in \r\n loses the \r.
// Reports the first malformed escape as an error text ("第N行...").
struct TsvRead {
    std::vector<std::vector<Text>> rows;
    std::string error;
};
TsvRead readTsvRows(std::istream& in, std::size_t columns);

}  // namespace zor
