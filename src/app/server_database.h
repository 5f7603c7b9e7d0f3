#pragma once
// The shared PostgreSQL server as a desk finds it after connecting: a new
// database gets the tables (in the upgrade at connection, schema_version.h),
// with the embedded store's columns, types, keys and widths, so that the first
// desk to start on it needs no administrator's script; a table dropped since
// is made again here.
#include <string_view>

namespace zor {

class Operator;
class Transaction;

// The start on a data source that names the server: connects SQLCA and makes
// sure of the tables. 0 when connected; 1, after telling the operator why
// (kServerUnreachable and the server's reason, or why the database it reached
// cannot be used), when the run should end.
// The data source is the administrator's: it is never rewritten here.
int connectServerAtStart(Transaction& sqlca, Operator& op);

inline constexpr std::string_view kServerUnreachable = "无法连接数据库服务器：";
inline constexpr std::string_view kTablesNotCreated = "数据库服务器上缺少本程序的表，且无法建立：";

// Creates the tables the connected server lacks. False when that fails, with
// kTablesNotCreated and the server's words in SQLErrText.
bool ensureServerTables(Transaction& sqlca);

}  // namespace zor
