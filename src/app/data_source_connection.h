#pragma once
// How the system connects SQLCA to its database, the same at every start of
// the window program and in every command of zor-cli that uses the database.
namespace zor {

class Transaction;

enum class StoreConnection {
    Connected,    // connected, the store in the layout of this program
    Unreachable,  // no connection: SQLErrText holds the driver's words
    Unusable,     // connected, but the store cannot be used: SQLErrText holds
                  // the operator's words (a newer store, a failed upgrade,
                  // tables the server cannot make)
};

// Connects `sqlca` to the user data source "zor" with an empty user name and
// password, brings the store's layout up to date (schema_version.h) and, on
// the shared server, makes sure of the tables (server_database.h). Unless
// Connected, SQLCode and SQLErrText say why and nothing stays connected.
StoreConnection connectStore(Transaction& sqlca);

// connectStore, for callers to whom any failure is one.
inline bool connectDataSource(Transaction& sqlca) {
    return connectStore(sqlca) == StoreConnection::Connected;
}

}  // namespace zor
