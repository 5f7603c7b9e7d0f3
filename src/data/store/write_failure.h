#pragma once
// The operator's words for a write the store refused: in Chinese, naming the
// row and the value and why, with the driver's own words kept apart as the
// details. Rows go to the store many to a statement; when such a statement
// fails, the row that caused it is found by the rules the store enforces
// (a repeated key, an over-long value, a missing key, a date that is none),
// and failing those by writing the rows one by one where the store allows it.
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "data/rows/row_buffer.h"
#include "data/store/store_fault.h"
#include "data/store/views.h"

namespace zor {

class Transaction;

// "身份证号 410105… 已由其他操作员保存（第 12 行）": a key stored (by another
// desk, or another program) since the rows were checked.
std::string storedKeyText(std::string_view keyName, std::string_view key, std::size_t row);

// Writes one row of a failed block alone: false, with that row's own
// diagnostics, when the store refuses it.
using WriteOneRow = std::function<bool(std::size_t row, std::string& diagnostics)>;

// The rows `block` (positions in `rows`, ascending) were written by one
// statement of `def`'s table that failed with `diagnostics`. `writeOne` (may
// be empty) is used, inside a savepoint rolled back afterwards, when no rule
// names the row; on a store that ends the transaction at the first failure
// the savepoint cannot be made and the block is named as a whole.
WriteFailure rowsWriteFailure(const ViewDef& def, const RowBuffer& rows,
                              std::span<const std::size_t> block, std::string_view diagnostics,
                              Transaction& trans, const WriteOneRow& writeOne);

// The message for a row another desk changed or deleted since it was fetched.
std::string changedMeanwhileMessage(const Table& table);

}  // namespace zor
