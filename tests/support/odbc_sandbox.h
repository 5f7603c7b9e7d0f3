#pragma once
// Database tests run in a sandbox: a temporary folder that is the working
// directory and holds the user data source file (ODBCINI points at its
// odbc.ini, since unixODBC ignores HOME for it). Both are restored and the
// folder removed when the sandbox ends, so no real settings are touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "data/store/transaction.h"

namespace zor::test {

class OdbcSandbox {
  public:
    OdbcSandbox();
    ~OdbcSandbox();
    OdbcSandbox(const OdbcSandbox&) = delete;
    OdbcSandbox& operator=(const OdbcSandbox&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path odbcIni() const { return dir_ / "odbc.ini"; }
    // dir()/zor.mdb, in the form the start-up check compares.
    std::string databasePath() const;

    // Provisions the data source "zor" and a fresh zor.mdb (both tables, no
    // rows) here, the way a first start does, then connects `t` as the next
    // start does. True when `t` is connected. The sandbox disconnects `t` when
    // it ends.
    bool provisionAndConnect(Transaction& t);

  private:
    std::filesystem::path dir_;
    std::filesystem::path previousDir_;
    std::optional<std::string> previousOdbcIni_;
    Transaction* connected_ = nullptr;
};

// A fixture whose every test starts with a sandbox and a connected transaction
// of its own (`db`) on an empty zor.mdb.
class OdbcSandboxTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<OdbcSandbox> sandbox;
    std::unique_ptr<Transaction> db_;
    Transaction& db() { return *db_; }
};

}  // namespace zor::test
