// New rows whose keys do not come in the list's order: the embedded store
// writes students in key order, yet a save stores every row as given, a failed
// save names the row it names when the rows are written in the list's order
// (the first fault of the list), and departments keep their order, on both
// stores.
#include "data/store/pending_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "data/store/student_save.h"
#include "data/store/transaction.h"
#include "support/recorded_progress.h"
#include "support/store_fixture.h"
#include "support/student_row.h"

namespace zor {
namespace {

using Row = std::vector<Text>;

class PendingWriterTest : public test::StoreTest {
  protected:
    // `count` new rows, the first with the highest key, the last with the lowest.
    static std::vector<Row> descending(int count) {
        std::vector<Row> rows;
        for (int i = 0; i < count; ++i) rows.push_back(test::numberedStudent(count - i));
        return rows;
    }
    std::vector<PackedRow> stored() {
        std::vector<PackedRow> out;
        std::vector<ColumnType> types(col::kStudentCount, ColumnType::String);
        types[col::kBirthDate] = ColumnType::DateTime;
        std::string select = "SELECT ";
        for (int c = 0; c < col::kStudentCount; ++c)
            select.append(c ? ", " : "")
                .append(quotedName(studentTable().columns[static_cast<std::size_t>(c)].name));
        select.append(R"( FROM "表1" ORDER BY "身份证号" DESC)");
        EXPECT_GE(db().query(select, {}, types, out), 0) << db().SQLErrText;
        return out;
    }
    StoreResult save(const std::vector<Row>& rows) {
        DataView entry(viewD3());
        entry.setTransObject(db());
        entry.rows().appendRows(rows);
        return storeEntryRows(entry, db());
    }
};

TEST_P(PendingWriterTest, RowsOutOfKeyOrderAreStoredAsGiven) {
    // More than one statement's worth, so that the parts are cut from the key order.
    const std::vector<Row> rows = descending(1203);
    const StoreResult result = save(rows);
    ASSERT_TRUE(result.ok) << result.reason;
    const std::vector<PackedRow> back = stored();
    ASSERT_EQ(back.size(), rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        ASSERT_EQ(back[r].unpack(), rows[r]) << "row " << r + 1;
    }
}

// Many new rows are appended with a small page cache of their own; the
// connection's size comes back after the save.
TEST_P(PendingWriterTest, ManyNewRowsLeaveTheCacheSizeAsItWas) {
    if (onServer()) GTEST_SKIP() << "no page cache of the program's own there";
    const auto cacheSize = [&] { return test::pageCacheSize(db()); };
    const std::string before = cacheSize();
    std::vector<Row> rows;
    for (int i = 12000; i > 0; --i) {
        Row r = test::numberedStudent(0);
        r[col::kPeopleId] = "4101052000050" + std::to_string(10000 + i);
        rows.push_back(r);
    }
    const StoreResult result = save(rows);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(stored().size(), rows.size());
    EXPECT_EQ(cacheSize(), before);
}

// Many deletions go in key order with a small page cache of their own: the
// rows deleted, in the list's order, are the ones gone, and no other.
TEST_P(PendingWriterTest, ManyDeletionsRemoveJustTheirRowsAndLeaveTheCacheSize) {
    const auto cacheSize = [&] { return onServer() ? std::string() : test::pageCacheSize(db()); };
    const std::string before = cacheSize();
    ASSERT_TRUE(save(descending(12000)).ok);
    DataView entry(viewD3());
    entry.setTransObject(db());
    ASSERT_EQ(entry.retrieve(), 12000) << db().SQLErrText;
    // The list's order is not the keys' one: delete all but every seventh row.
    std::vector<std::size_t> deleted;
    std::vector<std::string> kept;
    for (std::size_t r = 0; r < entry.rows().rowCount(); ++r) {
        if (r % 7 == 3)
            kept.emplace_back(*entry.rows().get(r, col::kPeopleId));
        else
            deleted.push_back(r);
    }
    entry.rows().deleteRows(deleted);
    const StoreResult written = writeEntryRows(entry, db());
    ASSERT_TRUE(written.ok) << written.reason;
    std::vector<std::string> left;
    for (const PackedRow& row : stored()) left.emplace_back(*row.get(col::kPeopleId));
    std::sort(kept.begin(), kept.end(), std::greater<>());
    EXPECT_EQ(left, kept);
    EXPECT_EQ(cacheSize(), before);
}

// Two faults: the one of the earlier row is named, though its key comes later.
TEST_P(PendingWriterTest, TheFirstFaultOfTheListIsNamed) {
    std::string tooLong;
    for (int i = 0; i < 51; ++i) tooLong.append("路");
    const std::string stored900 = test::numberedStudentId(900);
    struct Case {
        std::string what;
        int rows;
        std::function<void(std::vector<Row>&)> spoil;  // rows 0-based
        std::string text;
    };
    const std::vector<Case> cases = {
        {"a stored key before a long value", 30,
         [&](std::vector<Row>& r) {
             r[4][col::kPeopleId] = stored900;
             r[24][col::kAddress] = tooLong;
         },
         "身份证号 " + stored900 + " 已由其他操作员保存（第 5 行）"},
        {"a long value before a stored key", 30,
         [&](std::vector<Row>& r) {
             r[4][col::kAddress] = tooLong;
             r[24][col::kPeopleId] = stored900;
         },
         "第 5 行：字段<家庭住址>的值“" + tooLong + "”有 51 个字符，超过了 50 个字符的上限"},
        {"a long value in the first part, a repeated key in the second", 600,
         [&](std::vector<Row>& r) {
             r[9][col::kAddress] = tooLong;
             r[589][col::kPeopleId] = r[594][col::kPeopleId];
         },
         "第 10 行：字段<家庭住址>的值“" + tooLong + "”有 51 个字符，超过了 50 个字符的上限"},
        {"a repeated key in the first part, a long value in the second", 600,
         [&](std::vector<Row>& r) {
             r[9][col::kPeopleId] = r[20][col::kPeopleId];
             r[589][col::kAddress] = tooLong;
         },
         "身份证号 " + test::numberedStudentId(580) + " 在第 10 行和第 21 行重复"},
    };
    ASSERT_TRUE(save({test::numberedStudent(900)}).ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Row> rows = descending(c.rows);
        c.spoil(rows);
        const StoreResult result = save(rows);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.reason, c.text);
        EXPECT_EQ(stored().size(), 1U);  // nothing of the failed save stays
        EXPECT_FALSE(db().inTransaction());
    }
}

// A stop before the first statement or between two rolls back what was
// written: the store holds what it held, every row keeps its state for the
// next save, and the rows are not written a second time. Without a stop the
// reports count up to every row.
TEST_P(PendingWriterTest, AStoppedSaveLeavesTheStoreAndTheRowsAsTheyWere) {
    constexpr int kCount = 2203;  // several statements' worth on either store
    const std::vector<Row> rows = descending(kCount);
    const auto storedIds = [&] {
        std::vector<std::string> ids;
        for (const PackedRow& r : stored()) ids.emplace_back(r.get(col::kPeopleId).value_or(""));
        return ids;
    };
    struct Case {
        const char* name;
        RowState state;  // of every row when saved
        std::size_t stopAt;
    };
    for (const Case& c : {Case{"new, at once", RowState::NewModified, 1},
                          Case{"new, after a statement", RowState::NewModified, 2},
                          Case{"changed, after a statement", RowState::Changed, 2},
                          Case{"deleted, after a statement", RowState::Unchanged, 2},
                          Case{"new, not stopped", RowState::NewModified, 1000}}) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(db().execute(R"(DELETE FROM "表1")"), 0) << db().SQLErrText;
        if (c.state != RowState::NewModified) {
            ASSERT_TRUE(save(rows).ok);
        }
        const std::vector<std::string> before = storedIds();
        DataView entry(viewD3());
        entry.setTransObject(db());
        if (c.state == RowState::NewModified) {
            entry.rows().appendRows(rows);
        } else {
            ASSERT_EQ(entry.retrieve(), kCount);
            std::vector<std::size_t> all;
            for (std::size_t r = 0; r < entry.rows().rowCount(); ++r) all.push_back(r);
            if (c.state == RowState::Changed)
                for (std::size_t r : all) entry.rows().set(r, col::kYearsPaid, Text("5"));
            else
                entry.rows().deleteRows(all);
        }
        test::RecordedProgress progress(c.stopAt);
        const StoreResult result = writeEntryRows(entry, db(), &progress);
        ASSERT_FALSE(progress.reports.empty());
        EXPECT_EQ(progress.reports.front(), std::make_pair(std::size_t{0}, std::size_t{kCount}));
        if (c.stopAt > progress.reports.size()) {  // never stopped
            EXPECT_TRUE(result.ok) << result.reason;
            EXPECT_EQ(progress.reports.back(),
                      std::make_pair(std::size_t{kCount}, std::size_t{kCount}));
            EXPECT_EQ(storedIds().size(), std::size_t{kCount});
            continue;
        }
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.cancelled);
        EXPECT_EQ(progress.reports.size(), c.stopAt);  // no second try in another order
        EXPECT_EQ(storedIds(), before);
        if (c.state == RowState::Changed) {
            for (const PackedRow& r : stored()) ASSERT_EQ(r.get(col::kYearsPaid), TextView("3"));
        }
        if (c.state == RowState::Unchanged) {
            EXPECT_EQ(entry.rows().deletedCount(), std::size_t{kCount});
        } else {
            for (std::size_t r = 0; r < entry.rows().rowCount(); ++r)
                ASSERT_EQ(entry.rows().state(r), c.state) << "row " << r + 1;
        }
    }
}

// The department list reads its table unsorted: departments come back in the
// order they were saved, whatever their keys.
TEST_P(PendingWriterTest, DepartmentsKeepTheOrderTheyWereSavedIn) {
    const std::vector<std::string> saved = {"物理系", "数学系", "会计系", "外国语学院"};
    DataView form(viewD5());
    form.setTransObject(db());
    for (const std::string& d : saved) form.rows().appendRows({{Text(d)}});
    ASSERT_EQ(form.update(), 1) << db().SQLErrText;
    DataView list(viewD4());
    list.setTransObject(db());
    ASSERT_EQ(list.retrieve(), 4);
    std::vector<std::string> back;
    for (std::size_t r = 0; r < 4; ++r) back.emplace_back(*list.rows().get(r, 0));
    EXPECT_EQ(back, saved);
}

ZOR_ON_BOTH_STORES(PendingWriterTest);

}  // namespace
}  // namespace zor
