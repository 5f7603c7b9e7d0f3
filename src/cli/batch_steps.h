#pragma once
// Steps the batch commands of zor-cli share: import a file into the rows the
// window would hold, write a list as a workbook, and connect to the data
// source, reporting failures.
#include <ostream>
#include <string>
#include <string_view>

#include "data/rows/row_buffer.h"
#include "exchange/column_mapping.h"

namespace zor {

class Transaction;

// Imports `file` into `rows` as the window's import does, its columns as
// `mapping` says; false (with the reason on `err`) when the file cannot be read.
bool importInto(const std::string& file, const ColumnMapping& mapping, RowBuffer& rows,
                std::ostream& err);

// Writes `rows` to `path` when a path is given; false (with the reason) on
// failure. The erroneous rows go with each one's reason in column M.
bool exportIfWanted(const RowBuffer& rows, const std::string& path, std::ostream& err,
                    bool reasons = false);

// A failure's words on `err`, then the database's own words behind them
// (the details the window lets the operator unfold), each on its own lines.
void reportFailure(std::ostream& err, std::string_view text, std::string_view details);

// A read of `sqlca` that failed, reported so: `what` (as "统计失败："), the
// operator's words for its cause, then the driver's words as the details.
void reportReadFailure(std::ostream& err, std::string_view what, const Transaction& sqlca);

// Connects SQLCA to the data source zor, which the window program sets up on its
// first start; false (with the reason) when it is not set up or does not connect.
bool openDataSource(Transaction& sqlca, std::ostream& err);

}  // namespace zor
