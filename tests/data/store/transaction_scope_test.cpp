// The transaction scope on both stores: what leaving it
// undoes, what a commit keeps, and whose words SQLErrText holds afterwards.
#include "data/store/transaction_scope.h"

#include <gtest/gtest.h>

#include "support/store_fixture.h"

namespace zor {
namespace {

// SQLite's words, or PostgreSQL's SQLSTATE foreign_key_violation.
bool isForeignKeyFault(const std::string& reason) {
    return reason.find("FOREIGN KEY") != std::string::npos ||
           reason.find("[23503]") != std::string::npos;
}

class TransactionScopeTest : public test::StoreTest {
  protected:
    long addDepartment(const std::string& name) {
        const SqlParam value[] = {{name, ColumnType::String}};
        return db().execute(R"(INSERT INTO "表2" ("系") VALUES (?))", value);
    }
    std::vector<Text> departments() {
        const ColumnType types[] = {ColumnType::String};
        std::vector<PackedRow> rows;
        EXPECT_GE(db().query(R"(SELECT "系" FROM "表2" ORDER BY "系")", {}, types, rows), 0)
            << db().SQLErrText;
        std::vector<Text> names;
        for (const auto& r : rows) names.push_back(toText(r.get(0)));
        return names;
    }
};

TEST_P(TransactionScopeTest, LeavingUncommittedRollsBack) {
    {
        TransactionScope scope(db());
        ASSERT_TRUE(scope.begun());
        EXPECT_TRUE(db().inTransaction());
        ASSERT_EQ(addDepartment("数学系"), 1) << db().SQLErrText;
    }
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(departments(), std::vector<Text>{});
}

TEST_P(TransactionScopeTest, CommitKeepsTheWrites) {
    {
        TransactionScope scope(db());
        ASSERT_EQ(addDepartment("数学系"), 1) << db().SQLErrText;
        ASSERT_TRUE(scope.commit()) << db().SQLErrText;
        EXPECT_FALSE(db().inTransaction());
    }
    EXPECT_EQ(departments(), std::vector<Text>{"数学系"});
}

TEST_P(TransactionScopeTest, TheFailedStatementsWordsOutliveTheRollback) {
    std::string reason;
    {
        TransactionScope scope(db());
        ASSERT_EQ(addDepartment("数学系"), 1);
        ASSERT_EQ(addDepartment("数学系"), -1);  // the key again
        reason = db().SQLErrText;
        ASSERT_FALSE(reason.empty());
    }
    EXPECT_EQ(db().SQLCode, -1);
    EXPECT_EQ(db().SQLErrText, reason);
    EXPECT_EQ(departments(), std::vector<Text>{});
}

TEST_P(TransactionScopeTest, AFailedCommitKeepsItsReasonAndEndsTheTransaction) {
    // A deferred foreign key is checked only by the commit. The server keeps
    // tables from one test to the next; SQLite checks keys only when asked.
    if (onServer())
        ASSERT_GE(db().execute("DROP TABLE IF EXISTS child; DROP TABLE IF EXISTS parent"), 0);
    else
        ASSERT_GE(db().execute("PRAGMA foreign_keys = ON"), 0) << db().SQLErrText;
    ASSERT_GE(db().execute("CREATE TABLE parent (id INTEGER PRIMARY KEY)"), 0);
    ASSERT_GE(db().execute("CREATE TABLE child (parent INTEGER REFERENCES parent (id) "
                           "DEFERRABLE INITIALLY DEFERRED)"),
              0)
        << db().SQLErrText;
    {
        TransactionScope scope(db());
        ASSERT_EQ(addDepartment("数学系"), 1);
        ASSERT_EQ(db().execute("INSERT INTO child (parent) VALUES (7)"), 1) << db().SQLErrText;
        EXPECT_FALSE(scope.commit());
        // The operator's words, and the driver's kept as their details.
        EXPECT_EQ(db().SQLErrText, "数据库拒绝了这次写入（原因见详细信息）");
        EXPECT_TRUE(isForeignKeyFault(db().SQLErrDetails)) << db().SQLErrDetails;
        EXPECT_FALSE(db().inTransaction());
    }
    EXPECT_EQ(db().SQLCode, -1);
    EXPECT_TRUE(isForeignKeyFault(db().SQLErrDetails)) << db().SQLErrDetails;
    EXPECT_EQ(departments(), std::vector<Text>{});
}

TEST_P(TransactionScopeTest, AScopeInsideAnotherLeavesTheEndToTheOuter) {
    {
        TransactionScope outer(db());
        ASSERT_EQ(addDepartment("数学系"), 1);
        {
            TransactionScope inner(db());
            ASSERT_TRUE(inner.begun());
            ASSERT_EQ(addDepartment("物理系"), 1);
            EXPECT_TRUE(inner.commit());
        }
        // Neither the inner commit nor the inner scope's end touched the transaction.
        EXPECT_TRUE(db().inTransaction());
    }
    EXPECT_EQ(departments(), std::vector<Text>{});
}

TEST(TransactionScopeUnconnected, NothingBeginsAndTheReasonIsSaid) {
    Transaction t;
    TransactionScope scope(t);
    EXPECT_FALSE(scope.begun());
    EXPECT_FALSE(scope.commit());
    EXPECT_EQ(t.SQLCode, -1);
    EXPECT_FALSE(t.SQLErrText.empty());
}

ZOR_ON_BOTH_STORES(TransactionScopeTest);

}  // namespace
}  // namespace zor
