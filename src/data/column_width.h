#pragma once
// The width of a text column counts the bytes of its value once encoded as
// GBK, as the staff's older tools count them ("张三" is 4 of the 50). The
// stores cannot count so themselves (a UTF-8 PostgreSQL database has no GBK
// length, and GBK cannot encode every character), so every write checks the
// values here first, the same way on both stores.
#include <optional>
#include <string>

#include "data/schema.h"
#include "data/value.h"

namespace zor {

// True when the value fits the column (null and dates always do).
bool fitsColumn(const Column& column, TextView value);

// "字段<姓名>的值“…”有 52 个字节（GBK），超过了 50 个字节的上限", or nullopt when it fits.
std::optional<std::string> columnWidthFault(const Column& column, TextView value);

}  // namespace zor
