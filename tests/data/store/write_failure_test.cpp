// What the operator reads when the database refuses a save: the row and the
// value, in Chinese, even when the row is one of a block written by one
// statement; the driver's own words as the details.
#include "data/store/write_failure.h"

#include <gtest/gtest.h>

#include "data/store/store_fault.h"
#include "data/store/student_save.h"
#include "data/store/transaction.h"
#include "support/file_access.h"
#include "support/odbc_sandbox.h"
#include "support/student_row.h"

namespace zor {
namespace {

// The count is of whole copies of s, not bytes. 51 copies of a Chinese character make 51
// characters but 153 bytes in UTF-8, so a message that says 51 has counted characters.
std::string repeated(std::string_view s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out.append(s);
    return out;
}

// Without a way to write the rows one by one (a store that ends the
// transaction at the first failure), a block no rule explains is named whole.
TEST(WriteFailureWords, WhatNoRuleExplainsNamesTheBlockOrTheStore) {
    struct Case {
        std::string what;
        std::string diagnostics;
        WriteFailure expected;
    };
    // The three diagnostics differ in form. The two bracketed ones come back whole as details,
    // while the program's own unbracketed sentence becomes part of the text and leaves the details
    // empty.
    const std::string refused = "[HY000] [SQLite]refused by rule (19)";
    const std::string locked = "[HY000] [SQLite]database is locked (5)";
    const std::vector<Case> cases = {
        {"a rule",
         refused,
         {"第 5 行至第 8 行中有一行被数据库拒绝写入（原因见详细信息）", refused}},
        {"the store", locked, {std::string(kBusyMessage), locked}},
        {"the system's own words", "数据库未连接", {"第 5 行至第 8 行中：数据库未连接", ""}},
    };
    RowBuffer rows(col::kStudentCount);
    for (int n = 0; n < 10; ++n) rows.appendRows({test::numberedStudent(n)});
    // Indices into the buffer count from 0 and the messages count from 1, so 4 to 7 are expected
    // as 第 5 行至第 8 行.
    const std::size_t block[] = {4, 5, 6, 7};
    // Default-constructed and not connected to any database, so no row of the block can be tried
    // on its own and the answer has to rest on the diagnostics text.
    Transaction unconnected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WriteFailure f =
            rowsWriteFailure(viewD3(), rows, block, c.diagnostics, unconnected, {});
        EXPECT_EQ(f.text, c.expected.text);
        EXPECT_EQ(f.details, c.expected.details);
    }
    // Without a block there is no row range to put in front: the same sentence that was prefixed
    // with the rows above comes back bare here.
    EXPECT_EQ(storeWriteFailure(sqliteDialect(), "数据库未连接").text, "数据库未连接");
    EXPECT_EQ(storeWriteFailure(sqliteDialect(), refused).details, refused);
}

// Faults of the store as a whole, in the words each driver uses: a block is
// refused for them as a whole, and a read names the same cause.
TEST(WriteFailureWords, FaultsOfTheWholeStoreAreNamedNotARow) {
    struct Case {
        // Held by reference because the loop below compares its address with that of
        // sqliteDialect(). A copy would have another address, and the block check would be skipped
        // without any failure.
        const SqlDialect& dialect;
        std::string diagnostics;
        StoreFault fault;
        std::string_view words;
    };
    // The three SQLite texts share the state HY000 yet expect three different faults, so the state
    // alone cannot decide there. The two lost-connection texts go the other way: different states,
    // one fault.
    const std::vector<Case> cases = {
        {postgresDialect(),
         "[08S01] Could not send Query(connection dead);\nserver closed the connection "
         "unexpectedly",
         StoreFault::ConnectionLost, kConnectionLostMessage},
        {postgresDialect(), "[57P01] FATAL: terminating connection due to administrator command",
         StoreFault::ConnectionLost, kConnectionLostMessage},
        {postgresDialect(), "[42P01] ERROR: relation \"表1\" does not exist",
         StoreFault::MissingTable, kMissingTableMessage},
        {sqliteDialect(), "[HY000] [SQLite]file is not a database (26)", StoreFault::NotOurs,
         kNotOursMessage},
        {sqliteDialect(), "[HY000] [SQLite]no such table: 表1 (1)", StoreFault::MissingTable,
         kMissingTableMessage},
        {sqliteDialect(), "[HY000] [SQLite]disk I/O error (10)", StoreFault::Gone, kGoneMessage},
    };
    RowBuffer rows(col::kStudentCount);
    for (int n = 0; n < 4; ++n) rows.appendRows({test::numberedStudent(n)});
    const std::size_t block[] = {0, 1, 2, 3};
    Transaction unconnected;  // (whose dialect is the embedded store's)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.diagnostics);
        EXPECT_EQ(c.dialect.fault(c.diagnostics), c.fault);
        const WriteFailure f = storeWriteFailure(c.dialect, c.diagnostics);
        EXPECT_EQ(f.text, c.words);
        EXPECT_EQ(f.details, c.diagnostics);
        // rowsWriteFailure gets no dialect argument, just the transaction, which speaks for the
        // embedded store. PostgreSQL diagnostics would be read by the wrong dialect, so they are
        // left out of this check.
        if (&c.dialect == &sqliteDialect()) {
            const WriteFailure block4 =
                rowsWriteFailure(viewD3(), rows, block, c.diagnostics, unconnected, {});
            EXPECT_EQ(block4.text, c.words);
        }
        const ReadFailure read = storeReadFailure(c.dialect, c.diagnostics);
        // The expected text is looked up from the fault instead of taken from c.words, because
        // reading has its own function for the wording and need not match the sentence for a
        // refused save.
        EXPECT_EQ(read.text, storeReadFaultMessage(c.fault));
        EXPECT_EQ(read.details, c.diagnostics);
    }
    EXPECT_EQ(storeReadFailure(sqliteDialect(), "数据库未连接").text, "数据库未连接");
}

// Adds a row count and a way to seed rows, both on the sandbox connection that the tests also save
// through. The tests call storeEntryRows for the save under test, while seeding goes straight to
// DataView::update.
class WriteFailureTest : public test::OdbcSandboxTest {
  protected:
    // The count is fetched as text and converted. EXPECT_GE does not leave the function when the
    // query fails, so the empty case is handled before the first row is read and gives -1, which
    // no real count can equal.
    long storedCount() {
        std::vector<PackedRow> rows;
        const ColumnType text[] = {ColumnType::String};
        EXPECT_GE(db().query(R"(SELECT COUNT(*) FROM "表1")", {}, text, rows), 0);
        return rows.empty() ? -1 : std::stol(std::string(*rows[0].get(0)));
    }
    // A failed ASSERT here returns from this helper alone. The calling test is marked as failed
    // but runs on, without the rows it wanted.
    void store(std::vector<std::vector<Text>> rows) {
        DataView v(viewD3());
        v.setTransObject(db());
        v.rows().appendRows(rows);
        ASSERT_EQ(v.update(), 1) << db().SQLErrText;
    }
};

// One fault among many new rows: the message names its row and value.
TEST_F(WriteFailureTest, TheFaultyRowOfABlockIsNamed) {
    // One character over the limit of 50 that the expected message quotes. A lambda below captures
    // it by reference, so it has to outlive the list of cases.
    const std::string longAddress = repeated("路", 51);
    // One save with a single spoiled row. before prepares the database and may be left empty;
    // spoil is called in every case. text must match exactly, while inDetails is a fragment to be
    // found, except that an empty one demands empty details.
    struct Case {
        std::string what;
        int rows;    // new rows saved together
        int faulty;  // the row at fault, 1-based
        std::function<void()> before;
        std::function<void(std::vector<Text>&)> spoil;
        std::string text;
        std::string inDetails;
    };
    // Numbered students count from 0 and rows from 1. In the repeated-key case row 12 takes the
    // number of student 2, who stands in row 3, hence 第 3 行和第 12 行. Student 500 lies outside the
    // at most 150 new rows, so its key clashes with the spoiled row alone.
    const std::vector<Case> cases = {
        {"a key already stored", 30, 12, [this] { store({test::numberedStudent(500)}); },
         [](std::vector<Text>& r) { r[col::kPeopleId] = test::numberedStudentId(500); },
         "身份证号 " + test::numberedStudentId(500) + " 已由其他操作员保存（第 12 行）",
         "UNIQUE constraint failed"},
        {"a key already stored, second block", 150, 120,
         [this] { store({test::numberedStudent(500)}); },
         [](std::vector<Text>& r) { r[col::kPeopleId] = test::numberedStudentId(500); },
         "身份证号 " + test::numberedStudentId(500) + " 已由其他操作员保存（第 120 行）",
         "UNIQUE constraint failed"},
        {"a key twice in the save",
         30,
         12,
         {},
         [](std::vector<Text>& r) { r[col::kPeopleId] = test::numberedStudentId(2); },
         "身份证号 " + test::numberedStudentId(2) + " 在第 3 行和第 12 行重复",
         "UNIQUE constraint failed"},
        {"a value too long for its column",
         30,
         12,
         {},
         [&](std::vector<Text>& r) { r[col::kAddress] = longAddress; },
         "第 12 行：字段<家庭住址>的值“" + longAddress + "”有 51 个字符，超过了 50 个字符的上限",
         "CHECK constraint failed"},
        {"a date that is none",
         30,
         12,
         {},
         [](std::vector<Text>& r) { r[col::kBirthDate] = "2000-13-45"; },
         "第 12 行：“2000-13-45”不是有效的日期",
         ""},
        {"a rule of the database no check knows", 30, 12,
         [this] {
             // The trigger refuses by name, a rule that neither a column length nor the key
             // explains. The expected text can therefore give the row but no cause, and the
             // trigger's own message has to turn up in the details.
             ASSERT_GE(db().execute(R"(CREATE TRIGGER refuse BEFORE INSERT ON "表1"
                 WHEN NEW."姓名" = '拒收' BEGIN SELECT RAISE(ABORT, 'refused by rule'); END)"),
                       0)
                 << db().SQLErrText;
         },
         [](std::vector<Text>& r) { r[col::kName] = "拒收"; },
         "第 12 行被数据库拒绝写入（原因见详细信息）", "refused by rule"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows and the trigger outlive a case because the cases share one database. Without this
        // clearing, a student 500 left by the first case would break the seeding of the second
        // with a duplicate key.
        ASSERT_GE(db().execute(R"(DELETE FROM "表1")"), 0);
        ASSERT_GE(db().execute("DROP TRIGGER IF EXISTS refuse"), 0);
        if (c.before) c.before();
        // Counted after the seeding, so it is 1 in the two cases that store student 500 and 0 in
        // the others. The failed save must bring the count back to exactly this.
        const long before = storedCount();
        DataView entry(viewD3());
        entry.setTransObject(db());
        for (int n = 0; n < c.rows; ++n) {
            std::vector<Text> row = test::numberedStudent(n);
            // n counts from 0 and faulty from 1: for faulty = 12 the row built at n = 11 is
            // spoiled.
            if (n + 1 == c.faulty) c.spoil(row);
            entry.rows().appendRows({row});
        }
        const StoreResult result = storeEntryRows(entry, db());
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.reason, c.text);
        // Searching for an empty string succeeds in any text, so a case without expected details
        // needs an exact comparison to check anything.
        if (c.inDetails.empty())
            EXPECT_EQ(result.details, "");
        else
            EXPECT_NE(result.details.find(c.inDetails), std::string::npos) << result.details;
        EXPECT_EQ(storedCount(), before);  // the probe for the row leaves nothing behind
    }
}

// The same naming for updates instead of inserts. Each of the 30 fetched rows gets a new address,
// so the faulty one is saved among other changed rows; the long name is set at index 11 and must
// be reported as row 12.
TEST_F(WriteFailureTest, AFaultyChangeOfAFetchedRowIsNamed) {
    std::vector<std::vector<Text>> many;
    for (int n = 0; n < 30; ++n) many.push_back(test::numberedStudent(n));
    store(many);
    DataView entry(viewD3());
    entry.setTransObject(db());
    ASSERT_EQ(entry.retrieve(), 30);
    for (std::size_t r = 0; r < 30; ++r) entry.rows().set(r, col::kAddress, "新地址");
    const std::string longName = repeated("名", 51);
    entry.rows().set(11, col::kName, longName);
    const StoreResult result = storeEntryRows(entry, db());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason,
              "第 12 行：字段<姓名>的值“" + longName + "”有 51 个字符，超过了 50 个字符的上限");
    EXPECT_NE(result.details.find("CHECK constraint failed"), std::string::npos);
}

// Faults of the database as a whole: the operator's words, the driver's as details.
TEST_F(WriteFailureTest, AReadOnlyFullOrLockedDatabaseIsSaidInWords) {
    // make brings the fault about and undo lifts it again. Both work on the shared connection or
    // file, so a fault left in place would spill into the next case.
    struct Case {
        std::string what;
        std::function<void()> make;
        std::function<void()> undo;
        std::string_view text;
        std::string inDetails;
    };
    // Declared outside the cases because the lock must last from make, through the save, until
    // undo resets it. Inside the lambda it would be released before the save began.
    std::unique_ptr<test::ExclusiveLock> lock;
    const std::vector<Case> cases = {
        {"read-only", [this] { ASSERT_GE(db().execute("PRAGMA query_only = 1"), 0); },
         [this] { ASSERT_GE(db().execute("PRAGMA query_only = 0"), 0); }, kReadOnlyMessage,
         "readonly database"},
        {"full",
         [this] {
             // The page limit is set to the file's present size: with 12 pages in use the limit
             // becomes 12. The file cannot grow, and the save fails once the free room in those
             // pages is used up.
             std::vector<PackedRow> pages;
             const ColumnType text[] = {ColumnType::String};
             ASSERT_EQ(db().query("PRAGMA page_count", {}, text, pages), 1);
             ASSERT_GE(db().execute("PRAGMA max_page_count = " + std::string(*pages[0].get(0))), 0);
         },
         [this] { ASSERT_GE(db().execute("PRAGMA max_page_count = 1000000"), 0); },
         kDiskFullMessage, "database or disk is full"},
        {"locked by another program",
         [&] {
             lock = std::make_unique<test::ExclusiveLock>(sandbox->databasePath());
             ASSERT_TRUE(lock->held());
         },
         [&] { lock.reset(); }, kBusyMessage, "database is locked"},
    };
    // The rows in key order, and reversed (written in key order all the same).
    for (const bool reversed : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what + (reversed ? ", keys descending" : ""));
            c.make();
            DataView entry(viewD3());
            entry.setTransObject(db());
            // More than the free room of the file's pages.
            for (int n = 0; n < 200; ++n)
                entry.rows().appendRows({test::numberedStudent(reversed ? 199 - n : n)});
            const StoreResult result = storeEntryRows(entry, db());
            // Lifted before the checks, since the count at the end reads the same database and an
            // exclusive lock still held would make that query fail as well.
            c.undo();
            EXPECT_FALSE(result.ok);
            // Compared as a whole, so a row number added to the sentence would fail the test: a
            // fault of the store must not be blamed on a row.
            EXPECT_EQ(result.reason, c.text);
            EXPECT_NE(result.details.find(c.inDetails), std::string::npos) << result.details;
            // None of the 200 rows may remain, even if some were written before the fault struck.
            // The loop relies on this too, as it does not empty the table between cases.
            EXPECT_EQ(storedCount(), 0);
        }
}

}  // namespace
}  // namespace zor
