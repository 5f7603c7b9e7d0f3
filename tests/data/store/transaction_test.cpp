// The transaction object on both stores, through their real ODBC drivers.
#include "data/store/transaction.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/store_fixture.h"

namespace zor {
namespace {

TEST(TransactionConnectString, DropsEmptyUserAndPassword) {
    struct Case {
        std::string dbparm;
        std::string expected;
    };
    const Case cases[] = {
        {"ConnectString='DSN=zor;UID=;PWD='", "DSN=zor"},
        {"ConnectString='DSN=pg;UID=alice;PWD=secret'", "DSN=pg;UID=alice;PWD=secret"},
        {"ConnectString='DSN=pg;uid=;PWD=x'", "DSN=pg;PWD=x"},
        {"DSN=zor", "DSN=zor"},
    };
    for (const auto& c : cases) {
        Transaction t;
        t.DBParm = c.dbparm;
        EXPECT_EQ(t.connectString(), c.expected) << c.dbparm;
    }
}

TEST(TransactionConnect, UnknownDataSourceFails) {
    test::OdbcSandbox sandbox;
    Transaction t;
    // Not "zor": the driver manager would remember for a while that it is missing.
    t.DBParm = "ConnectString='DSN=zor_absent;UID=;PWD='";
    EXPECT_FALSE(t.connect());
    EXPECT_NE(t.SQLCode, 0);
    EXPECT_FALSE(t.SQLErrText.empty());
    EXPECT_FALSE(t.isConnected());
    EXPECT_EQ(t.execute("SELECT 1"), -1);
}

class TransactionTest : public test::StoreTest {};

TEST_P(TransactionTest, SeesBothTables) {
    const auto names = db().tableNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "表1"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "表2"), names.end());
}

TEST_P(TransactionTest, ValuesRoundTrip) {
    // Chinese text, the empty text (not null), null, and a date.
    const SqlParam params[] = {
        {"计算机系", ColumnType::String},
        {"", ColumnType::String},
        {"张三丰", ColumnType::String},
        {std::nullopt, ColumnType::String},
        {"410105198001010011", ColumnType::String},
        {"1980-01-01", ColumnType::DateTime},
    };
    ASSERT_EQ(db().execute(R"(INSERT INTO "表1" ("系","年级","姓名","性别","身份证号","出生日期")
                              VALUES (?,?,?,?,?,?))",
                           params),
              1)
        << db().SQLErrText;
    const ColumnType types[] = {ColumnType::String, ColumnType::String, ColumnType::String,
                                ColumnType::String, ColumnType::String, ColumnType::DateTime};
    std::vector<PackedRow> rows;
    ASSERT_EQ(db().query(R"(SELECT "系","年级","姓名","性别","身份证号","出生日期" FROM "表1")", {},
                         types, rows),
              1)
        << db().SQLErrText;
    const std::vector<Text> expected = {"计算机系",           "",          "张三丰", std::nullopt,
                                        "410105198001010011", "1980-01-01"};
    EXPECT_EQ(rows[0].unpack(), expected);
}

TEST_P(TransactionTest, RollbackUndoesAndCommitKeeps) {
    const SqlParam a[] = {{"数学系", ColumnType::String}};
    const SqlParam b[] = {{"物理系", ColumnType::String}};
    ASSERT_TRUE(db().begin());
    EXPECT_EQ(db().execute(R"(INSERT INTO "表2" ("系") VALUES (?))", a), 1);
    db().rollback();
    ASSERT_TRUE(db().begin());
    EXPECT_EQ(db().execute(R"(INSERT INTO "表2" ("系") VALUES (?))", b), 1);
    ASSERT_TRUE(db().commit());
    EXPECT_FALSE(db().inTransaction());
    const ColumnType types[] = {ColumnType::String};
    std::vector<PackedRow> rows;
    ASSERT_EQ(db().query(R"(SELECT "系" FROM "表2")", {}, types, rows), 1);
    EXPECT_EQ(rows[0].get(0), "物理系");
}

TEST_P(TransactionTest, ErrorsCarryTheDriversText) {
    EXPECT_EQ(db().execute("SELECT * FROM 没有这个表"), -1);
    EXPECT_EQ(db().SQLCode, -1);
    EXPECT_FALSE(db().SQLErrText.empty());
    // The next good statement clears the outcome.
    EXPECT_EQ(db().execute(R"(DELETE FROM "表2")"), 0);
    EXPECT_EQ(db().SQLCode, 0);
}

TEST_P(TransactionTest, RejectsDateThatIsNoDate) {
    const SqlParam params[] = {{"1", ColumnType::String}, {"1980-02-30", ColumnType::DateTime}};
    EXPECT_EQ(db().execute(R"(INSERT INTO "表1" ("身份证号","出生日期") VALUES (?,?))", params),
              -1);
    EXPECT_NE(db().SQLErrText.find("1980-02-30"), std::string::npos);
}

// Outside a transaction the embedded store's driver steps a query as its rows
// are fetched: a statement it takes for a query, run without fetching, must
// still have run, and a query failing only while its rows are read must fail.
TEST_P(TransactionTest, StatementsTakeEffectAndFailWithoutAnOpenTransaction) {
    const ColumnType text[] = {ColumnType::String};
    const auto single = [&](const std::string& sql) -> std::string {
        std::vector<PackedRow> rows;
        if (db().query(sql, {}, text, rows) != 1) return "<" + db().SQLErrText + ">";
        return std::string(rows[0].get(0).value_or("<null>"));
    };
    struct Case {
        std::string statement;
        std::string check;
        std::string expected;
    };
    const Case cases[] = {
        {R"(WITH d AS (SELECT '数学系' AS x) INSERT INTO "表2" ("系") SELECT x FROM d)",
         R"(SELECT "系" FROM "表2")", "数学系"},
        {"PRAGMA max_page_count = 123456", "PRAGMA max_page_count", "123456"},
    };
    for (const Case& c : cases) {
        if (onServer()) break;  // no such statements there
        SCOPED_TRACE(c.statement);
        ASSERT_FALSE(db().inTransaction());
        ASSERT_GE(db().execute(c.statement), 0) << db().SQLErrText;
        EXPECT_EQ(single(c.check), c.expected);
    }
    // On the embedded store evaluated only when the first row is read.
    const std::string failing = onServer() ? "SELECT CAST('x' AS INTEGER)" : "SELECT json('{')";
    std::vector<PackedRow> rows;
    EXPECT_EQ(db().query(failing, {}, text, rows), -1);
    EXPECT_EQ(db().SQLCode, -1);
    EXPECT_FALSE(db().SQLErrText.empty());
}

ZOR_ON_BOTH_STORES(TransactionTest);

}  // namespace
}  // namespace zor
