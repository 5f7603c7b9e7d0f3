// The start on a data source that names the PostgreSQL server: the
// administrator's data source is never rewritten, no working-directory file is
// compared or made, a failed connection ends the start with the server's
// reason, and a server without the tables gets them as the embedded store has them.
#include <gtest/gtest.h>

#include <fstream>

#include "app/connlocaldb.h"
#include "app/server_datasource.h"
#include "data/store/transaction.h"
#include "data/tables/schema.h"
#include "support/odbc_sandbox.h"
#include "support/postgres_server.h"
#include "support/scripted_operator.h"
#include "support/store_fixture.h"

namespace zor {
namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes, so two results compare equal only when the contents match exactly.
// A file that cannot be opened gives an empty string, just as an empty file does.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// SetUp points the sandbox's data source at the server and keeps the resulting odbc.ini text in
// `ini`, the baseline that later reads are compared with. `server` is borrowed; the fixture never
// deletes it.
class ServerStartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ZOR_REQUIRE_POSTGRES(found);
        server = found;
        std::string error;
        ASSERT_TRUE(test::pointAtServer(*server, error)) << error;
        // Taken after pointAtServer has written the definition and before any start, so a later
        // difference can only come from a start.
        ini = readFile(sandbox.odbcIni());
    }
    // Clears earlier messages first, so op.shown() afterwards holds those of this start alone. The
    // tests expect 0 when the program may go on and 1 when the start has ended.
    int start(Transaction& t) {
        op.clear();
        return connlocaldb(t, op);
    }
    // Rows of a catalog query, one text per row with the cells joined by '|'.
    std::vector<std::string> rows(Transaction& t, const std::string& sql, int columns) {
        // Every cell is asked for as text whatever its SQL type, so a numeric column such as
        // character_maximum_length compares as a string.
        const std::vector<ColumnType> types(static_cast<std::size_t>(columns), ColumnType::String);
        std::vector<PackedRow> found;
        // A negative result marks a failed query. EXPECT is used because ASSERT cannot return from
        // a function with a value; the failure is recorded and the rows found so far are still
        // returned.
        EXPECT_GE(t.query(sql, {}, types, found), 0) << t.SQLErrText;
        std::vector<std::string> out;
        for (const auto& r : found) {
            std::string line;
            for (int c = 0; c < columns; ++c) {
                if (c) line += '|';
                // A null cell becomes the word NULL, which is how a timestamp column's missing
                // length and collation match the expected "timestamp without time zone|NULL|NULL".
                line += r.get(c).value_or("NULL");
            }
            out.push_back(line);
        }
        return out;
    }

    test::OdbcSandbox sandbox;
    test::PostgresServer* server = nullptr;
    ScriptedOperator op;
    std::string ini;
};

TEST_F(ServerStartTest, ServerWithoutTablesGetsThemAsTheEmbeddedStoreHasThem) {
    Transaction t;
    ASSERT_EQ(start(t), 0) << t.SQLErrText;
    EXPECT_TRUE(op.shown().empty());
    for (const Table* table : {&studentTable(), &departmentTable()}) {
        SCOPED_TRACE(std::string(table->name));
        std::vector<std::string> expected;
        // Expected rows come from the program's own schema: a text column of width 18 gives
        // "name|character varying|18|C".
        for (const Column& c : table->columns)
            expected.push_back(std::string(c.name) + "|" +
                               (c.type == ColumnType::DateTime
                                    ? "timestamp without time zone|NULL|NULL"
                                    : "character varying|" + std::to_string(c.width) + "|C"));
        // Ordering by ordinal_position makes the column order part of the check, since the vectors
        // are compared element by element.
        EXPECT_EQ(rows(t,
                       "SELECT column_name, data_type, character_maximum_length, collation_name "
                       "FROM information_schema.columns WHERE table_name = '" +
                           std::string(table->name) + "' ORDER BY ordinal_position",
                       4),
                  expected);
        // A one-element list, so a missing primary key or one over several columns fails as well
        // as one on the wrong column.
        const std::vector<std::string> key = {
            std::string(table->columns[static_cast<std::size_t>(table->keyColumn)].name)};
        EXPECT_EQ(rows(t,
                       "SELECT k.column_name FROM information_schema.table_constraints c "
                       "JOIN information_schema.key_column_usage k "
                       "ON k.constraint_name = c.constraint_name "
                       "WHERE c.table_name = '" +
                           std::string(table->name) + "' AND c.constraint_type = 'PRIMARY KEY'",
                       1),
                  key);
    }
    t.disconnect();
    // The next start finds them and says nothing.
    Transaction next;
    EXPECT_EQ(start(next), 0);
    EXPECT_TRUE(op.shown().empty());
}

TEST_F(ServerStartTest, OneMissingTableIsCreatedAndTheOtherKept) {
    Transaction t;
    ASSERT_EQ(start(t), 0);
    // This row marks the kept table: had the next start made both tables anew, it would be gone.
    const SqlParam dept[] = {{"数学系", ColumnType::String}};
    ASSERT_EQ(t.execute(R"(INSERT INTO "表2" ("系") VALUES (?))", dept), 1);
    // execute gives the affected rows, so the insert above returns 1 and a successful DROP returns
    // 0.
    ASSERT_EQ(t.execute(R"(DROP TABLE "表1")"), 0) << t.SQLErrText;
    t.disconnect();
    Transaction next;
    ASSERT_EQ(start(next), 0) << next.SQLErrText;
    EXPECT_EQ(rows(next, R"(SELECT "系" FROM "表2")", 1), std::vector<std::string>{"数学系"});
    // An empty result alone would not prove that the table exists, but rows() records a failure
    // when the query itself fails.
    EXPECT_TRUE(rows(next, R"(SELECT "身份证号" FROM "表1")", 1).empty());
}

TEST_F(ServerStartTest, NeitherTheDataSourceNorTheWorkingDirectoryIsTouched) {
    Transaction t;
    ASSERT_EQ(start(t), 0);
    EXPECT_EQ(readFile(sandbox.odbcIni()), ini);
    EXPECT_FALSE(fs::exists(sandbox.databasePath()));
    // A zor.mdb of the working directory, of any kind, plays no part.
    std::ofstream(sandbox.databasePath()) << "not a database";
    Transaction next;
    EXPECT_EQ(start(next), 0);
    EXPECT_TRUE(op.shown().empty());
    EXPECT_EQ(readFile(sandbox.odbcIni()), ini);
}

TEST_F(ServerStartTest, FailedConnectionEndsTheStartWithTheServersReason) {
    struct Case {
        std::string what;
        std::string key;
        std::string value;
        std::string inReason;  // a part of the server's or the client library's words
    };
    // Each case spoils one setting and leaves the other two valid, so the reason shown must come
    // from that setting.
    const std::vector<Case> cases = {
        {"no server at the socket", "Servername", (sandbox.dir() / "gone").string(), "gone"},
        {"no such database", "Database", "zor_absent", "zor_absent"},
        {"no such role", "Username", "nobody_here", "nobody_here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerSettings s;
        // The key chooses which field takes the case's value: with "Database", the name becomes
        // zor_absent while the host stays the real socket folder and the user stays zor.
        s.host = c.key == "Servername" ? c.value : server->socketFolder().string();
        s.port = server->port();
        s.database = c.key == "Database" ? c.value : "zor";
        s.user = c.key == "Username" ? c.value : "zor";
        s.sslmode = "disable";
        ASSERT_TRUE(
            replaceDataSourceDefinition(serverDataSourceDefinition(s, installedPostgresDriver())));
        // The definition has just been replaced for this case, so the text from SetUp no longer
        // serves as the baseline.
        const std::string written = readFile(sandbox.odbcIni());
        Transaction t;
        EXPECT_EQ(start(t), 1);
        // Must be an ASSERT, because the next line indexes the first message.
        ASSERT_EQ(op.shown().size(), 1u);
        const std::string& text = op.shown()[0].text;
        // rfind with position 0 can match only at the very start, so this checks the prefix.
        EXPECT_EQ(text.rfind("无法连接数据库服务器：", 0), 0u) << text;
        EXPECT_NE(text.find(c.inReason), std::string::npos) << text;
        // No provisioning: the data source stays the administrator's.
        EXPECT_EQ(readFile(sandbox.odbcIni()), written);
        // A failed server connection must not fall back to making an embedded database.
        EXPECT_FALSE(fs::exists(sandbox.databasePath()));
    }
}

}  // namespace
}  // namespace zor
