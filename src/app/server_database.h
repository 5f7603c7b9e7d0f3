#pragma once
// The shared PostgreSQL server as a desk finds it after connecting: a server
// without the two tables gets them, with the embedded store's columns, types,
// keys and widths, so that the first desk to start on a new database needs no
// administrator's script.
namespace zor {

class Operator;
class Transaction;

// The start on a data source that names the server: connects SQLCA and makes
// sure of the tables. 0 when connected; 1, after telling the operator why
// ("无法连接数据库服务器：" and the server's reason), when the run should end.
// The data source is the administrator's: it is never rewritten here.
int connectServerAtStart(Transaction& sqlca, Operator& op);

// Creates the tables the connected server lacks. False, with the server's
// words in SQLErrText, when that fails.
bool ensureServerTables(Transaction& sqlca);

}  // namespace zor
