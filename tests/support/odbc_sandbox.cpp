/*
 * Moves the whole test process into a throwaway folder by changing its working directory and
 * ODBCINI, so only one sandbox should be active at a time. Provisioning writes the data source and
 * database first and connects afterwards. The destructor undoes this in reverse: disconnect,
 * restore directory and variable, delete the folder.
 */
#include "support/odbc_sandbox.h"

#include <cstdlib>
#include <system_error>

#include "app/connlocaldb.h"
#include "app/datasource_definition.h"
#include "support/scripted_operator.h"

namespace zor::test {

OdbcSandbox::OdbcSandbox() {
    prepareLocaleForOdbc();
    std::string pattern = (std::filesystem::temp_directory_path() / "zor-odbc-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category());
    // Symbolic links are resolved, so paths built from dir_ agree with the working directory the
    // system reports.
    dir_ = std::filesystem::canonical(pattern);
    previousDir_ = std::filesystem::current_path();
    // Copied, since setenv may invalidate the pointer; an empty optional records that the variable
    // was unset.
    if (const char* old = std::getenv("ODBCINI")) previousOdbcIni_ = old;
    setenv("ODBCINI", odbcIni().c_str(), 1);
    std::filesystem::current_path(dir_);
}

OdbcSandbox::~OdbcSandbox() {
    if (connected_) connected_->disconnect();
    std::error_code ec;
    // The error_code forms keep the destructor from throwing.
    std::filesystem::current_path(previousDir_, ec);
    if (previousOdbcIni_)
        setenv("ODBCINI", previousOdbcIni_->c_str(), 1);
    else
        unsetenv("ODBCINI");
    std::filesystem::remove_all(dir_, ec);
}

std::string OdbcSandbox::databasePath() const { return (dir_ / "zor.mdb").string(); }

bool OdbcSandbox::provisionAndConnect(Transaction& t) {
    // What a first start leaves behind, written directly: the driver manager
    // caches what it read of odbc.ini for 20 seconds, so a failed connect in
    // this process would keep failing after the data source is written.
    const InstalledDriver driver = installedSqliteDriver();
    std::string error;
    if (!writeDataSourceDefinition(dataSourceDefinition(databasePath(), driver)) ||
        !createLocalDatabase(databasePath(), driver, error)) {
        t.SQLErrText = error;
        return false;
    }
    ScriptedOperator op;
    if (connlocaldb(t, op) != 0) {
        // The texts the operator received join the error, so the assertion in SetUp shows why the
        // connect failed.
        for (const auto& text : op.texts()) t.SQLErrText += "\n" + text;
        return false;
    }
    // Only the address is kept, so t must outlive the sandbox.
    connected_ = &t;
    return t.isConnected();
}

void OdbcSandboxTest::SetUp() {
    sandbox = std::make_unique<OdbcSandbox>();
    db_ = std::make_unique<Transaction>();
    ASSERT_TRUE(sandbox->provisionAndConnect(*db_)) << db_->SQLErrText;
}

void OdbcSandboxTest::TearDown() {
    if (db_) db_->disconnect();
    // The sandbox goes before db_ because its destructor calls disconnect() through its pointer to
    // that transaction.
    sandbox.reset();
    db_.reset();
}

}  // namespace zor::test
