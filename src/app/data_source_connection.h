#pragma once
// How the system connects SQLCA to its database, the same at every start of
// the window program and in every command of zor-cli that uses the database.
namespace zor {

class Transaction;

// Connects `sqlca` to the user data source "zor" with an empty user name and
// password. True when connected; otherwise SQLCode and SQLErrText say why.
bool connectDataSource(Transaction& sqlca);

}  // namespace zor
