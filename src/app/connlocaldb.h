#pragma once
// Start-up check of the local data source "zor": connect SQLCA, make sure the
// data source points at the database file of the working directory, and
// otherwise (re)write the data source definition and ask for a restart. A data
// source naming a PostgreSQL server is connected as it is (server_database.h).
#include <string>

namespace zor {

class Operator;
class Transaction;

// 0: connected to the working directory's zor.mdb (or to the server); 1: the
// data source was written (or the database cannot be used) and the run should end.
int connlocaldb(Transaction& sqlca, Operator& op);

// The database path of the working directory: its absolute path + "/zor.mdb".
std::string localDatabasePath();

// True when the local database can be read but takes no writes (the file or
// its folder is read-only); false for a server.
bool localDatabaseRefusesWrites();

}  // namespace zor
