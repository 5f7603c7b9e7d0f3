#pragma once
// The user data source "zor" naming a PostgreSQL server shared by several
// desks: the settings an administrator gives, their check, and the definition
// written for the PostgreSQL ODBC driver. The password is never part of it:
// the driver's client library takes it from ~/.pgpass or PGPASSWORD.
#include <optional>
#include <string>
#include <vector>

#include "app/datasource_definition.h"
#include "data/store/postgres_copy.h"

namespace zor {

struct ServerSettings {
    std::string host;  // a host name, an IP address, or the folder of a Unix socket
    int port = 5432;
    std::string database;
    std::string user;
    std::string sslmode = "prefer";  // prefer, require or disable
};

// The first value that cannot be written as it is, as a message naming it;
// nullopt when every value is acceptable. A value could otherwise end its line
// in odbc.ini and add keys of its own, or end a value of a connection string.
std::optional<std::string> serverSettingsFault(const ServerSettings& settings);

// The installed PostgreSQL driver whose library is the Unicode one
// (psqlodbcw); nothing found gives the names Debian's package registers.
InstalledDriver installedPostgresDriver();

// The values to write, in order, for the server.
std::vector<DataSourceEntry> serverDataSourceDefinition(const ServerSettings& settings,
                                                        const InstalledDriver& driver);

// A connection string for the same server, for a connection that must not go
// through odbc.ini (the driver manager keeps what it read of it for a while).
std::string serverConnectString(const ServerSettings& settings, const InstalledDriver& driver);

// libpq's settings for the server the data source "zor" names (its
// Servername, Port, Database, Username and SSLmode), for the bulk copies
// beside the driver's connection; the password comes from where libpq finds
// it for the driver too. Empty when it names no server and database.
CopySettings serverCopySettings();

// Removes every key of the data source "zor", then writes `entries`. False
// when any write failed or did not reach the file; `reason`, when given,
// then says why in words.
bool replaceDataSourceDefinition(const std::vector<DataSourceEntry>& entries,
                                 std::string* reason = nullptr);

// True when the data source "zor" names a PostgreSQL driver: its odbcinst.ini
// name or its library is the one of psqlODBC.
bool isServerDataSource();

}  // namespace zor
