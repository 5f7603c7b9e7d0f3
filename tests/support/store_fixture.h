#pragma once
// The data-store tests run on both stores from one table of cases: each test
// of a StoreTest suite runs once on the embedded zor.mdb of a sandbox and once
// on the database zor of this executable's throwaway PostgreSQL server, its
// tables dropped first and created again by the start-up, as a desk's first
// start on a new server does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/store/transaction.h"
#include "support/odbc_sandbox.h"
#include "support/postgres_server.h"

namespace zor::test {

enum class Store { Embedded, Server };

// "Embedded" or "Server", for the names of the instantiated tests.
std::string storeName(const ::testing::TestParamInfo<Store>& info);
// The same in gtest's messages.
void PrintTo(Store store, std::ostream* out);

// Points the sandbox's data source zor at the server's database zor.
bool pointAtServer(const PostgresServer& server, std::string& error);

class StoreTest : public ::testing::TestWithParam<Store> {
  protected:
    void SetUp() override;
    void TearDown() override;

    Transaction& db() { return *db_; }
    bool onServer() const { return GetParam() == Store::Server; }
    // Another desk on the same store: a connection of its own through the
    // same data source, connected as a start connects.
    std::unique_ptr<Transaction> anotherDesk();

    std::unique_ptr<OdbcSandbox> sandbox;
    PostgresServer* server = nullptr;

  private:
    std::unique_ptr<Transaction> db_;
};

// The embedded store's page cache size as `PRAGMA cache_size` gives it.
std::string pageCacheSize(Transaction& db);

}  // namespace zor::test

// Runs every test of the suite on both stores.
#define ZOR_ON_BOTH_STORES(suite)                                                    \
    INSTANTIATE_TEST_SUITE_P(                                                        \
        BothStores, suite,                                                           \
        ::testing::Values(::zor::test::Store::Embedded, ::zor::test::Store::Server), \
        ::zor::test::storeName)
