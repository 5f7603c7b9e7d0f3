/*
 * Readies a connected data store for each test: the sandbox's embedded one, or the shared server.
 * For the server the order matters: the sandbox exists first, its data source is then pointed at
 * the server with the tables dropped, and only then does the start-up connect and create them.
 * Further desks connect the same way but drop nothing, so they meet the data of the first.
 */
#include "support/store_fixture.h"

#include "app/connlocaldb.h"
#include "app/server_datasource.h"
#include "support/scripted_operator.h"

namespace zor::test {

std::string storeName(const ::testing::TestParamInfo<Store>& info) {
    return info.param == Store::Server ? "Server" : "Embedded";
}

void PrintTo(Store store, std::ostream* out) {
    *out << (store == Store::Server ? "Server" : "Embedded");
}

bool pointAtServer(const PostgresServer& server, std::string& error) {
    if (!server.dropTables(error)) return false;
    ServerSettings settings;
    settings.host = server.socketFolder().string();
    settings.port = server.port();
    settings.database = std::string(kServerDatabase);
    settings.user = std::string(kServerUser);
    settings.sslmode = "disable";
    if (replaceDataSourceDefinition(
            serverDataSourceDefinition(settings, installedPostgresDriver())))
        return true;
    error = "无法写入数据源 zor";
    return false;
}

namespace {
// Connects as a start does; the messages shown, when it did not connect.
bool startOn(Transaction& t, std::string& why) {
    ScriptedOperator op;
    // A return of 0 is not enough by itself; the transaction must report a connection as well.
    if (connlocaldb(t, op) == 0 && t.isConnected()) return true;
    why = t.SQLErrText;
    for (const auto& text : op.texts()) why += "\n" + text;
    return false;
}
}  // namespace

void StoreTest::SetUp() {
    sandbox = std::make_unique<OdbcSandbox>();
    db_ = std::make_unique<Transaction>();
    if (!onServer()) {
        ASSERT_TRUE(sandbox->provisionAndConnect(*db_)) << db_->SQLErrText;
        return;
    }
    // Declares `found` and, without a server, leaves SetUp here by failing or skipping.
    ZOR_REQUIRE_POSTGRES(found);
    server = found;
    std::string error;
    ASSERT_TRUE(pointAtServer(*server, error)) << error;
    ASSERT_TRUE(startOn(*db_, error)) << error;
}

void StoreTest::TearDown() {
    if (db_) db_->disconnect();
    // The sandbox disconnects the transaction it connected: it ends first.
    sandbox.reset();
    db_.reset();
}

std::unique_ptr<Transaction> StoreTest::anotherDesk() {
    auto desk = std::make_unique<Transaction>();
    std::string why;
    // ASSERT_TRUE cannot leave a function that returns a value, so the failure is noted and the
    // caller still gets a desk, though an unconnected one.
    if (!startOn(*desk, why)) ADD_FAILURE() << "another desk: " << why;
    return desk;
}

std::string pageCacheSize(Transaction& db) {
    const ColumnType text[] = {ColumnType::String};
    std::vector<PackedRow> rows;
    EXPECT_EQ(db.query("PRAGMA cache_size", {}, text, rows), 1) << db.SQLErrText;
    // No row and a NULL value both come back as an empty string.
    return rows.empty() ? std::string() : std::string(rows[0].get(0).value_or(""));
}

}  // namespace zor::test
