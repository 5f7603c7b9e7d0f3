#pragma once
// Steps the batch commands of zor-cli share: import a file into the rows the
// window would hold, and write a list as a workbook, reporting failures.
#include <optional>
#include <ostream>
#include <string>

#include "data/date.h"
#include "data/row_buffer.h"

namespace zor {

// Imports `file` into `rows` as the window's import does; false (with the reason
// on `err`) when the file cannot be read.
bool importInto(const std::string& file, RowBuffer& rows, std::ostream& err);

// Writes `rows` to `path` when a path is given; false (with the reason) on failure.
bool exportIfWanted(const RowBuffer& rows, const std::string& path, std::ostream& err);

// "--today" value: empty for the local date; nullopt (message on err) when malformed.
std::optional<Date> todayOption(const std::string& text, std::ostream& err);

}  // namespace zor
