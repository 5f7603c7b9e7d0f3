#pragma once
// Reading a result many rows at a time: the rows land in bound column arrays,
// a thousand per call, instead of one driver call per cell. A hundred thousand
// students are read in a third less time on either store.
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "data/rows/work_progress.h"
#include "data/store/odbc.h"
#include "data/text/value.h"

namespace zor::odbc {

// Reads every remaining row of `stmt`'s result; `dates[c]` says whether column
// c is a date (given as "yyyy-MM-dd[ HH:mm:ss]"). `row` gets each row's cells,
// views into the fetch's own buffers that last until it returns, so that a row
// can be packed without a string for each cell. Columns whose size the driver
// does not bound are read cell by cell. False, with the reason in `error`, on
// failure. `progress`, when given, hears of the rows read after each block of
// them (the whole is not known: 0); false there stops the read with
// kFetchStopped in `error`.
bool fetchRowViews(Statement& stmt, std::span<const bool> dates,
                   const std::function<void(std::span<const TextView>)>& row, std::string& error,
                   WorkProgress* progress = nullptr);

inline constexpr std::string_view kFetchStopped = "读取已取消";

// The same with each row's cells as texts of their own.
bool fetchRows(Statement& stmt, std::span<const bool> dates,
               const std::function<void(std::span<const Text>)>& row, std::string& error);

}  // namespace zor::odbc
