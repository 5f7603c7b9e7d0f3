// Two desks on one store, two connections in one process, on both stores: the
// same number saved twice, a deletion of all rows while the other desk saves,
// updates of rows the other desk changed or deleted meanwhile, and a save that
// meets the other desk's save still in progress.
#include <gtest/gtest.h>

#include <chrono>

#include "data/store/pending_writer.h"
#include "data/store/store_fault.h"
#include "data/store/student_save.h"
#include "data/store/transaction.h"
#include "data/store/transaction_scope.h"
#include "data/store/views.h"
#include "support/store_fixture.h"
#include "support/student_row.h"
#include "validation/batch_check.h"

namespace zor {
namespace {

using Row = std::vector<Text>;

constexpr const char* kIdA = "410105200005060011";
constexpr const char* kIdB = "410105200102030025";
constexpr const char* kIdC = "410105199911110038";

Row student(const std::string& id, const std::string& name = "张三") {
    return test::studentRow({{col::kName, name}, {col::kPeopleId, id}});
}

// One desk: its connection and its entry rows, saved as "保存" saves them.
struct Desk {
    std::unique_ptr<Transaction> db;
    DataView entry{viewD3()};

    explicit Desk(std::unique_ptr<Transaction> connected) : db(std::move(connected)) {
        entry.setTransObject(*db);
    }
    StoreResult save() { return storeEntryRows(entry, *db); }
    long listAll() { return entry.retrieve(); }
    std::size_t rowOf(const std::string& id) const {
        for (std::size_t r = 0; r < entry.rows().rowCount(); ++r)
            if (entry.rows().get(r, col::kPeopleId) == TextView(id)) return r;
        return RowBuffer::kEnd;
    }
};

class ConcurrentDesksTest : public test::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        a = std::make_unique<Desk>(anotherDesk());
        b = std::make_unique<Desk>(anotherDesk());
    }
    void TearDown() override {
        a.reset();
        b.reset();
        StoreTest::TearDown();
    }
    // 表1 as stored: identity number, name, address, years paid; by number.
    std::vector<Row> stored() {
        const ColumnType types[] = {ColumnType::String, ColumnType::String, ColumnType::String,
                                    ColumnType::String};
        std::vector<PackedRow> rows;
        EXPECT_GE(db().query(R"(SELECT "身份证号", "姓名", "家庭住址", "缴费年限" FROM "表1"
                                ORDER BY "身份证号")",
                             {}, types, rows),
                  0)
            << db().SQLErrText;
        std::vector<Row> out;
        for (const auto& r : rows) out.push_back(r.unpack());
        return out;
    }
    std::vector<RowState> states(const Desk& d) {
        std::vector<RowState> out;
        for (std::size_t r = 0; r < d.entry.rows().rowCount(); ++r)
            out.push_back(d.entry.rows().state(r));
        return out;
    }

    std::unique_ptr<Desk> a, b;
};

TEST_P(ConcurrentDesksTest, TheSecondSaveOfANumberFailsWholeAndKeepsItsRows) {
    a->entry.rows().appendRows({student(kIdA, "甲")});
    ASSERT_TRUE(a->save().ok);

    b->entry.rows().appendRows({student(kIdB, "乙"), student(kIdA, "甲二"), student(kIdC, "丙")});
    const StoreResult second = b->save();
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.reason, "身份证号 " + std::string(kIdA) + " 已由其他操作员保存（第 2 行）");
    // The store's own words stay behind the operator's.
    EXPECT_NE(second.details.find(onServer() ? "[23505]" : "UNIQUE"), std::string::npos)
        << second.details;
    EXPECT_EQ(stored(), (std::vector<Row>{{kIdA, "甲", "郑州市金水路1号", "3"}}));
    EXPECT_EQ(states(*b), std::vector<RowState>(3, RowState::NewModified));
    EXPECT_FALSE(b->db->inTransaction());

    // Without the other desk's number the same rows save.
    b->entry.rows().deleteRow(1);
    ASSERT_TRUE(b->save().ok);
    EXPECT_EQ(stored().size(), 3u);
}

TEST_P(ConcurrentDesksTest, ASaveMeetingAnotherSaveInProgressGivesUpWithinSeconds) {
    a->entry.rows().appendRows({student(kIdA, "甲")});
    TransactionScope inProgress(*a->db);
    PendingWrite what;
    what.alsoWritten = {col::kYearsPaid};
    ASSERT_TRUE(a->entry.writePending(what)) << a->db->SQLErrText;

    b->entry.rows().appendRows({student(kIdA, "甲二"), student(kIdB, "乙")});
    const auto started = std::chrono::steady_clock::now();
    const StoreResult meanwhile = b->save();
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(meanwhile.ok);
    EXPECT_EQ(meanwhile.reason.rfind(std::string(kBusyMessage), 0), 0u) << meanwhile.reason;
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_EQ(states(*b), std::vector<RowState>(2, RowState::NewModified));

    ASSERT_TRUE(inProgress.commit()) << a->db->SQLErrText;
    a->entry.rows().acceptUpdate();
    // Tried again, the same rows now meet the stored number.
    const StoreResult retried = b->save();
    EXPECT_FALSE(retried.ok);
    EXPECT_NE(retried.reason.find("已由其他操作员保存"), std::string::npos) << retried.reason;
}

TEST_P(ConcurrentDesksTest, DeletingAllRowsDeletesOnlyTheRowsThisDeskFetched) {
    a->entry.rows().appendRows({student(kIdA), student(kIdB)});
    ASSERT_TRUE(a->save().ok);
    ASSERT_EQ(a->listAll(), 2);

    b->entry.rows().appendRows({student(kIdC, "丙")});
    ASSERT_TRUE(b->save().ok);

    // "全部删除" on the first desk: its two rows, not the one saved meanwhile.
    RowBuffer& rows = a->entry.rows();
    const std::vector<std::size_t> all{0, 1};
    rows.deleteRows(all);
    TransactionScope scope(*a->db);
    ASSERT_TRUE(a->entry.writePendingDeletions()) << a->db->SQLErrText;
    ASSERT_TRUE(scope.commit());
    EXPECT_EQ(stored(), (std::vector<Row>{{kIdC, "丙", "郑州市金水路1号", "3"}}));
}

TEST_P(ConcurrentDesksTest, AnUpdateOfARowChangedOrDeletedMeanwhileIsRefused) {
    struct Case {
        const char* what;
        bool deleteIt;  // else the other desk changes its address
    };
    for (const Case c : {Case{"deleted", true}, Case{"changed", false}}) {
        SCOPED_TRACE(c.what);
        ASSERT_GE(db().execute(R"(DELETE FROM "表1")"), 0);
        a->entry.rows().reset();
        a->entry.rows().appendRows({student(kIdA, "甲"), student(kIdB, "乙")});
        ASSERT_TRUE(a->save().ok);
        ASSERT_EQ(a->listAll(), 2);
        ASSERT_EQ(b->listAll(), 2);

        const std::size_t otherRow = b->rowOf(kIdB);
        if (c.deleteIt)
            b->entry.rows().deleteRow(otherRow);
        else
            b->entry.rows().set(otherRow, col::kAddress, "另一位操作员改的地址");
        ASSERT_TRUE(b->save().ok);

        const std::size_t mine = a->rowOf(kIdB);
        a->entry.rows().set(a->rowOf(kIdA), col::kName, "甲改");
        a->entry.rows().set(mine, col::kName, "乙改");
        const StoreResult late = a->save();
        EXPECT_FALSE(late.ok);
        EXPECT_EQ(late.reason, "第 " + std::to_string(mine + 1) +
                                   " 行：该学生信息已被其他操作员修改或删除，请重新查询");
        EXPECT_EQ(a->entry.rows().state(mine), RowState::Changed);
        // Nothing of the refused save is kept, the other desk's work stands.
        const auto now = stored();
        EXPECT_EQ(now.front()[1], "甲");
        if (c.deleteIt) {
            EXPECT_EQ(now.size(), 1u);
        } else {
            EXPECT_EQ(now.back(), (Row{kIdB, "乙", "另一位操作员改的地址", "3"}));
        }

        // Fetched again, the change is saved over what is stored now.
        ASSERT_EQ(a->listAll(), c.deleteIt ? 1 : 2);
        a->entry.rows().set(a->rowOf(kIdA), col::kName, "甲改");
        EXPECT_TRUE(a->save().ok);
        EXPECT_EQ(stored().front()[1], "甲改");
    }
}

TEST_P(ConcurrentDesksTest, AStoredRowsYearsPaidIsNotWrittenBackOverTheOtherDesks) {
    a->entry.rows().appendRows({student(kIdA)});
    ASSERT_TRUE(a->save().ok);
    ASSERT_EQ(a->listAll(), 1);
    ASSERT_EQ(b->listAll(), 1);
    b->entry.rows().set(0, col::kYearsPaid, "5");
    ASSERT_TRUE(b->save().ok);
    // The first desk saves a new row; its fetched row, unchanged, keeps the 5.
    a->entry.rows().appendRows({student(kIdB)});
    ASSERT_TRUE(a->save().ok);
    EXPECT_EQ(stored().front()[3], "5");
}

TEST_P(ConcurrentDesksTest, TheBatchCheckFindsNumbersTheOtherDeskStored) {
    b->entry.rows().appendRows({student(kIdB)});
    ASSERT_TRUE(b->save().ok);
    const auto numbers = storedPeopleIds(*a->db);
    EXPECT_TRUE(numbers.contains(kIdB));
    EXPECT_EQ(numbers.size(), 1u);
}

ZOR_ON_BOTH_STORES(ConcurrentDesksTest);

}  // namespace
}  // namespace zor
