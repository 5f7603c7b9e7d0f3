// The dialect of a store: chosen once from the product name the driver
// reports, a store of another kind refused, and each dialect reading its own
// store's diagnostics.
#include "data/store/sql_dialect.h"

#include <gtest/gtest.h>

#include "data/store/store_fault.h"
#include "support/store_fixture.h"

namespace zor {
namespace {

// The dialects are compared by address, so this holds only while each accessor hands back the same
// object at every call. A null pointer is how a refused product is told.
TEST(SqlDialectChoice, OnlyTheTwoKnownStoresHaveADialect) {
    struct Case {
        std::string dbms;
        const SqlDialect* expected;
    };
    // The name must match exactly, case included: "SQLite" gives a dialect and "sqlite" gives
    // none.
    const std::vector<Case> cases = {
        {"SQLite", &sqliteDialect()},
        {"PostgreSQL", &postgresDialect()},
        {"MySQL", nullptr},
        {"Microsoft SQL Server", nullptr},
        {"", nullptr},
        {"sqlite", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dbms);
        EXPECT_EQ(dialectOfDbms(c.dbms), c.expected);
    }
    // Only the product's name is pinned down in the refusal; the words around it may change
    // without breaking this test.
    const std::string refusal = unknownStoreText("MySQL");
    EXPECT_NE(refusal.find("MySQL"), std::string::npos) << refusal;
}

// Each store names a fault its own way; the other store's way means nothing.
TEST(SqlDialectFaults, EachDialectReadsItsOwnStoresDiagnostics) {
    // One text with the fault expected from either dialect. Both are asked about every text, so a
    // rule that is too broad and also catches the other store's words shows up as something else
    // than Other.
    struct Case {
        std::string diagnostics;
        StoreFault sqlite;
        StoreFault postgres;
    };
    // Seven SQLite texts share the state HY000 yet stand for seven different faults, so there the
    // state alone cannot decide. The PostgreSQL ones differ by the state in brackets, and two
    // states may mean one fault: 55P03 and 40P01 are both Busy, 08S01 and 57P01 both
    // ConnectionLost. The last text has no state at all and is Other for both.
    const std::vector<Case> cases = {
        {"[23000] [SQLite]UNIQUE constraint failed: 表1.身份证号 (19)", StoreFault::DuplicateKey,
         StoreFault::Other},
        {"[HY000] [SQLite]database is locked (5)", StoreFault::Busy, StoreFault::Other},
        {"[HY000] [SQLite]attempt to write a readonly database (8)", StoreFault::ReadOnly,
         StoreFault::Other},
        {"[HY000] [SQLite]database or disk is full (13)", StoreFault::DiskFull, StoreFault::Other},
        {"[HY000] [SQLite]database disk image is malformed (11)", StoreFault::Damaged,
         StoreFault::Other},
        {"[HY000] [SQLite]file is not a database (26)", StoreFault::NotOurs, StoreFault::Other},
        {"[HY000] [SQLite]unable to open database file (14)", StoreFault::Gone, StoreFault::Other},
        {"[HY000] [SQLite]no such table: 表1 (1)", StoreFault::MissingTable, StoreFault::Other},
        {"[23505] ERROR: duplicate key value violates unique constraint", StoreFault::Other,
         StoreFault::DuplicateKey},
        {"[55P03] ERROR: canceling statement due to lock timeout", StoreFault::Other,
         StoreFault::Busy},
        {"[40P01] ERROR: deadlock detected", StoreFault::Other, StoreFault::Busy},
        {"[25006] ERROR: cannot execute INSERT in a read-only transaction", StoreFault::Other,
         StoreFault::ReadOnly},
        {"[53100] ERROR: could not extend file", StoreFault::Other, StoreFault::DiskFull},
        {"[XX001] ERROR: invalid page in block 0", StoreFault::Other, StoreFault::Damaged},
        {"[42P01] ERROR: relation \"表1\" does not exist", StoreFault::Other,
         StoreFault::MissingTable},
        {"[08S01] could not send data to server", StoreFault::Other, StoreFault::ConnectionLost},
        {"[57P01] FATAL: terminating connection due to administrator command", StoreFault::Other,
         StoreFault::ConnectionLost},
        {"数据库未连接", StoreFault::Other, StoreFault::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.diagnostics);
        EXPECT_EQ(sqliteDialect().fault(c.diagnostics), c.sqlite);
        EXPECT_EQ(postgresDialect().fault(c.diagnostics), c.postgres);
    }
}

// Adds nothing to the fixture; the name of its own lets these tests be instantiated per store
// apart from the plain ones above.
class ConnectedDialectTest : public test::StoreTest {};

// Compares addresses again, this time with the dialect the open connection holds, so a copy of the
// right dialect would fail too.
TEST_P(ConnectedDialectTest, TheConnectionChoosesTheDialectOfItsStore) {
    EXPECT_EQ(&db().dialect(), onServer() ? &postgresDialect() : &sqliteDialect());
    EXPECT_FALSE(db().refusedUnknownStore());
}

ZOR_ON_BOTH_STORES(ConnectedDialectTest);

}  // namespace
}  // namespace zor
