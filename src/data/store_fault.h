#pragma once
// What a failed statement means to the operator, whichever store refused it:
// PostgreSQL names the reason by its SQLSTATE, the SQLite driver by its words.
#include <string>
#include <string_view>

namespace zor {

enum class StoreFault {
    Other,
    DuplicateKey,  // a key already stored (by another desk, or twice in one save)
    Busy,          // another desk holds the rows or the file: wait, then try again
};

// The fault of a failed statement, from the driver's diagnostics
// ("[SQLSTATE] message" records, as odbc::diagnostics joins them).
StoreFault storeFault(std::string_view diagnostics);

// The words for a busy store: the save was not made, nothing was lost.
inline constexpr std::string_view kBusyMessage =
    "其他操作员正在保存同一批数据，数据库暂时无法写入。未保存任何数据，请稍后重试。";

// The reason to show for a failed statement: the store's words, after the
// busy message when the store was busy.
std::string storeFailureText(std::string_view diagnostics);

}  // namespace zor
