#pragma once
// The definition of the user data source "zor", as one table in the order it
// is written, and its reading and writing through the odbcinst API in user mode.
#include <string>
#include <string_view>
#include <vector>

namespace zor {

inline constexpr std::string_view kDataSourceName = "zor";
inline constexpr std::string_view kDataSourcesSection = "ODBC Data Sources";

// One value of the definition: the section of odbc.ini, the key and its data.
struct DataSourceEntry {
    std::string section;
    std::string key;
    std::string value;
    bool operator==(const DataSourceEntry&) const = default;
};

// The SQLite3 ODBC driver as odbcinst.ini registers it.
struct InstalledDriver {
    std::string name;         // the odbcinst.ini section, e.g. "SQLite3"
    std::string description;  // its Description
    std::string driver;       // its Driver
};

// Finds the installed SQLite3 driver (the one whose Driver names libsqlite3odbc);
// nothing found gives the names Debian's package registers.
InstalledDriver installedSqliteDriver();

// The first installed driver whose Driver (its library) contains `library`;
// `fallback` when none does.
InstalledDriver installedDriver(std::string_view library, const InstalledDriver& fallback);

// The odbcinst.ini value `key` of the installed driver `name`; empty when absent.
std::string installedDriverValue(const std::string& name, const char* key);

// The values to write, in order, for the database file at `databasePath`.
std::vector<DataSourceEntry> dataSourceDefinition(const std::string& databasePath,
                                                  const InstalledDriver& driver);

// True when the text holds a control character (a line end among them): in a
// value of odbc.ini it would end the line and could start keys of its own.
bool holdsControlCharacter(std::string_view text);

// The user data source file as the driver manager finds it: $ODBCINI, else
// ~/.odbc.ini of the user.
std::string userDataSourceFile();

// Why the user data source file, when there is one, cannot be read (a
// folder, no permission), in words; empty when it can be or is absent.
std::string unreadableDataSourceFile();

// Writes every entry into the user data source file (user mode, restored after).
// False when any write failed or a value holds a control character (then
// nothing is written); `reason`, when given, then says why in words.
bool writeDataSourceDefinition(const std::vector<DataSourceEntry>& entries,
                               std::string* reason = nullptr);

// Creates the database file at `path` with the two tables, through the driver
// itself (every statement goes through ODBC). False, with the driver's words
// in `error`, when that fails.
bool createLocalDatabase(const std::string& path, const InstalledDriver& driver,
                         std::string& error);

// A value of the user data source "zor"; empty when absent.
std::string dataSourceValue(std::string_view key);

// Removes the user data source "zor", every key of it. False when that failed.
bool removeDataSource();

}  // namespace zor
