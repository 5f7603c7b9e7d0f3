// Sets up what `zor-cli load` and `dump` need in a folder, as zor's first
// start does: the data source zor (in FOLDER/odbc.ini) and an empty zor.mdb.
//   data_source_setup FOLDER
// Then run zor-cli in FOLDER with ODBCINI=FOLDER/odbc.ini.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/data_source_connection.h"
#include "app/datasource_definition.h"
#include "data/store/transaction.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: data_source_setup FOLDER\n");
        return 1;
    }
    const std::filesystem::path dir = std::filesystem::absolute(argv[1]);
    zor::prepareLocaleForOdbc();
    setenv("ODBCINI", (dir / "odbc.ini").c_str(), 1);
    std::filesystem::current_path(dir);
    const std::string db = (dir / "zor.mdb").string();
    const auto driver = zor::installedSqliteDriver();
    std::string error;
    if (!zor::writeDataSourceDefinition(zor::dataSourceDefinition(db, driver)) ||
        !zor::createLocalDatabase(db, driver, error)) {
        std::fprintf(stderr, "setup: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
