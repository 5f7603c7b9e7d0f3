// A copy begun before the save (zor-cli load's) is committed only when the
// save stores exactly the rows it sent; otherwise nothing of it is kept and
// the save goes its usual way without waiting on the keys it held.
#include "data/store/early_copy.h"

#include <gtest/gtest.h>

#include "data/store/student_save.h"
#include "data/store/transaction.h"
#include "support/store_fixture.h"
#include "support/student_row.h"

namespace zor {
namespace {

using Row = std::vector<Text>;

class EarlyCopyTest : public test::StoreTest {
  protected:
    static std::vector<Row> students(int count) {
        std::vector<Row> rows;
        for (int i = 0; i < count; ++i) rows.push_back(test::numberedStudent(i));
        return rows;
    }
    // A reader giving `rows` as the file's students.
    static EarlyCopy::Reader reading(std::vector<Row> rows) {
        return [rows = std::move(rows)](const auto& student) {
            std::vector<TextView> cells;
            for (const Row& r : rows) {
                cells.assign(r.begin(), r.end());
                if (!student(cells)) return false;
            }
            return true;
        };
    }
    StoreResult saveWith(const std::vector<Row>& rows, EarlyCopy& early) {
        DataView entry(viewD3());
        entry.setTransObject(db());
        entry.rows().appendRows(rows);
        return storeEntryRows(entry, db(), &early);
    }
    long storedCount() {
        std::vector<PackedRow> out;
        const ColumnType text[] = {ColumnType::String};
        EXPECT_EQ(db().query(R"(SELECT COUNT(*) FROM "表1")", {}, text, out), 1);
        return out.empty() ? -1 : std::stol(std::string(out[0].get(0).value_or("-1")));
    }
    long journalled() {
        std::vector<PackedRow> out;
        const ColumnType text[] = {ColumnType::String};
        EXPECT_EQ(db().query(R"(SELECT COUNT(*) FROM "操作日志")", {}, text, out), 1);
        return out.empty() ? -1 : std::stol(std::string(out[0].get(0).value_or("-1")));
    }
};

TEST_P(EarlyCopyTest, TheRowsSentAreCommittedOnce) {
    // Few rows too: they were sent already.
    for (const int count : {3, 2500}) {
        SCOPED_TRACE(count);
        ASSERT_GE(db().execute(R"(DELETE FROM "表1")"), 0);
        const long before = journalled();
        const std::vector<Row> rows = students(count);
        EarlyCopy early(db(), viewD3(), entrySaveWrite(), reading(rows));
        const StoreResult result = saveWith(rows, early);
        ASSERT_TRUE(result.ok) << result.reason;
        EXPECT_EQ(storedCount(), count);
        EXPECT_EQ(journalled() - before, count);
    }
}

// The copy's own word on each kind of rows, before the save's way of going on.
TEST_P(EarlyCopyTest, ItCommitsExactlyTheRowsSent) {
    const auto outcome = [&](const std::vector<Row>& sent, const std::vector<Row>& saved) {
        EarlyCopy early(db(), viewD3(), entrySaveWrite(), reading(sent));
        RowBuffer buffer(static_cast<int>(viewD3().columns.size()));
        buffer.appendRows(saved);
        std::vector<std::size_t> fresh(saved.size());
        for (std::size_t r = 0; r < fresh.size(); ++r) fresh[r] = r;
        return early.finish(buffer, fresh);
    };
    using enum EarlyCopy::Outcome;
    const std::vector<Row> rows = students(1500);
    std::vector<Row> changed = rows;
    changed[10][col::kAddress] = Text("别处");
    EXPECT_EQ(outcome(rows, changed), Different);
    EXPECT_EQ(storedCount(), 0);
    EXPECT_EQ(outcome(rows, rows), onServer() ? Committed : Different);
    EXPECT_EQ(storedCount(), onServer() ? 1500 : 0);
    if (onServer()) {
        EXPECT_EQ(outcome(rows, rows), Refused);  // the numbers are stored now
    }
}

// What the save stores differs from what was sent: a row set aside, a value
// changed, a row more. The copy is given up and the usual save stores the
// rows, without waiting on the keys the copy held.
TEST_P(EarlyCopyTest, OtherRowsAreSavedTheUsualWay) {
    struct Case {
        const char* name;
        std::function<void(std::vector<Row>&)> change;
    };
    const Case cases[] = {
        {"a row set aside", [](std::vector<Row>& rows) { rows.erase(rows.begin() + 700); }},
        {"a value changed", [](std::vector<Row>& rows) { rows[1999][col::kName] = Text("改"); }},
        {"a row more", [](std::vector<Row>& rows) { rows.push_back(test::numberedStudent(5000)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(db().execute(R"(DELETE FROM "表1")"), 0);
        const std::vector<Row> sent = students(2000);
        std::vector<Row> saved = sent;
        c.change(saved);
        EarlyCopy early(db(), viewD3(), entrySaveWrite(), reading(sent));
        const StoreResult result = saveWith(saved, early);
        ASSERT_TRUE(result.ok) << result.reason;
        EXPECT_EQ(storedCount(), static_cast<long>(saved.size()));
    }
}

// A number stored meanwhile by another desk: the server refuses the copy, and
// the usual save names the row.
TEST_P(EarlyCopyTest, ARefusedCopyIsNamedAsTheUsualSaveNamesIt) {
    const std::vector<Row> rows = students(1500);
    EarlyCopy early(db(), viewD3(), entrySaveWrite(), reading(rows));
    {
        DataView other(viewD3());
        auto desk = anotherDesk();
        other.setTransObject(*desk);
        other.rows().appendRows({rows[1234]});
        ASSERT_TRUE(storeEntryRows(other, *desk).ok);
    }
    const StoreResult result = saveWith(rows, early);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.reason.find("第 1235 行"), std::string::npos) << result.reason;
    EXPECT_EQ(storedCount(), 1);
}

// A read that fails or stops sends no copy to commit.
TEST_P(EarlyCopyTest, AFailedReadIsNoCopy) {
    const std::vector<Row> rows = students(1200);
    EarlyCopy early(db(), viewD3(), entrySaveWrite(), [&rows](const auto& student) {
        reading(rows)(student);
        return false;
    });
    ASSERT_TRUE(saveWith(rows, early).ok);
    EXPECT_EQ(storedCount(), 1200);
}

ZOR_ON_BOTH_STORES(EarlyCopyTest);

}  // namespace
}  // namespace zor
