#pragma once
// The 缴费年限 statement of "保存": for every entry row, 表1's 缴费年限 becomes
// the row's value where 身份证号 is the row's number. Written many rows to a
// statement; of rows sharing a number the later one's value stays, as with a
// statement per row in order. Rows with nothing to write are left out: rows
// this save inserted (their insert carried the value) and stored rows whose
// value is still the one fetched, so that a desk never writes back a value
// another desk changed meanwhile.
#include <string>

#include "data/rows/row_buffer.h"
#include "data/store/write_failure.h"

namespace zor {

class Transaction;

// Inside the caller's transaction; false with the operator's words in `failure`.
bool writeYearsPaid(const RowBuffer& rows, Transaction& trans, WriteFailure& failure);

}  // namespace zor
