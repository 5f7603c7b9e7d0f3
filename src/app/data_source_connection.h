#pragma once
// How the system connects SQLCA to its database, the same at every start of
// the window program and in every command of zor-cli that uses the database.
namespace zor {

class Transaction;

// Connects `sqlca` to the user data source "zor" with an empty user name and
// password; on the shared server it then makes sure of the tables
// (server_database.h). True when connected; otherwise SQLCode and SQLErrText
// say why, and nothing stays connected.
bool connectDataSource(Transaction& sqlca);

}  // namespace zor
