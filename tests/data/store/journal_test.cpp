// The journal of who stored, changed or deleted a student, on both stores:
// one row per insert, update and delete of a save, written with it, the
// values before kept, nothing of a save that was rolled back.
#include "data/store/journal.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "data/store/student_save.h"
#include "data/store/transaction.h"
#include "data/store/views.h"
#include "support/store_fixture.h"
#include "support/student_row.h"

namespace zor {
namespace {

using test::studentRow;

const std::string kFirst = "410105200005060011";
const std::string kSecond = "410105198001010038";

struct Entry {
    std::string op, who, id, nameBefore;
    bool operator==(const Entry&) const = default;
};
void PrintTo(const Entry& e, std::ostream* out) {
    *out << e.op << " " << e.who << " " << e.id << " " << e.nameBefore;
}

class JournalTest : public test::StoreTest {
  protected:
    std::string operatorName() const {
        if (onServer()) return std::string(test::kServerUser);
        const passwd* pw = getpwuid(getuid());
        return pw ? pw->pw_name : "";
    }
    std::vector<Entry> entries(const std::optional<std::string>& since = {},
                               const std::optional<std::string>& id = {}) {
        std::vector<PackedRow> rows;
        EXPECT_GE(readJournal(db(), since, id, rows), 0) << db().SQLErrText;
        std::vector<Entry> out;
        for (const PackedRow& r : rows) {
            // The time, as the local date and time to the second.
            EXPECT_EQ(r.get(1).value_or("").size(), 19u) << r.get(1).value_or("<null>");
            out.push_back({std::string(r.get(3).value_or("")), std::string(r.get(2).value_or("")),
                           std::string(r.get(4).value_or("")),
                           std::string(r.get(kJournalLeadingColumns + col::kName).value_or(""))});
        }
        return out;
    }
};

TEST_P(JournalTest, EveryStoredInsertUpdateAndDeleteIsJournalledWithTheValuesBefore) {
    DataView entry(viewD3());
    entry.setTransObject(db());
    entry.rows().appendRows({studentRow({{col::kPeopleId, kFirst}}),
                             studentRow({{col::kPeopleId, kSecond}, {col::kName, "李四"}})});
    ASSERT_TRUE(storeEntryRows(entry, db()).ok);

    ASSERT_GE(entry.retrieve(), 0) << db().SQLErrText;
    ASSERT_EQ(entry.rows().rowCount(), 2u);
    const std::size_t first = entry.rows().get(0, col::kPeopleId) == TextView(kFirst) ? 0 : 1;
    entry.rows().set(first, col::kName, "张三丰");
    entry.rows().deleteRow(1 - first);
    const StoreResult changed = storeEntryRows(entry, db());
    ASSERT_TRUE(changed.ok) << changed.reason;

    const std::string who = operatorName();
    std::vector<Entry> all = entries();
    ASSERT_EQ(all.size(), 4u);
    // The two inserts of one statement in either order, before the changes.
    if (all[0].id != kFirst) std::swap(all[0], all[1]);
    const std::vector<Entry> expected = {{"新增", who, kFirst, ""},
                                         {"新增", who, kSecond, ""},
                                         {"修改", who, kFirst, "张三"},
                                         {"删除", who, kSecond, "李四"}};
    std::vector<Entry> changes(all.begin() + 2, all.end());
    if (changes[0].op != "修改") std::swap(changes[0], changes[1]);
    EXPECT_EQ(std::vector<Entry>(all.begin(), all.begin() + 2),
              std::vector<Entry>(expected.begin(), expected.begin() + 2));
    EXPECT_EQ(changes, std::vector<Entry>(expected.begin() + 2, expected.end()));

    // The listing by one number, and from a day on.
    EXPECT_EQ(entries(std::nullopt, kSecond).size(), 2u);
    EXPECT_EQ(entries(std::string("2000-01-01")).size(), 4u);
    EXPECT_TRUE(entries(std::string("2999-01-01")).empty());
}

TEST_P(JournalTest, ASaveRolledBackLeavesNoJournalRow) {
    DataView entry(viewD3());
    entry.setTransObject(db());
    // The second row repeats the first one's key: the save fails as a whole.
    entry.rows().appendRows({studentRow({{col::kPeopleId, kFirst}}),
                             studentRow({{col::kPeopleId, kSecond}}),
                             studentRow({{col::kPeopleId, kFirst}})});
    EXPECT_FALSE(storeEntryRows(entry, db()).ok);
    EXPECT_TRUE(entries().empty());
    // Nor a save whose first statements were written and journalled: 1,200
    // rows, the last repeating the first.
    DataView many(viewD3());
    many.setTransObject(db());
    for (int n = 0; n < 1200; ++n)
        many.rows().appendRows(
            {studentRow({{col::kPeopleId, "4101052000" + std::to_string(10000000 + n % 1199)}})});
    EXPECT_FALSE(storeEntryRows(many, db()).ok);
    EXPECT_TRUE(entries().empty());
    // Nor does a transaction the program rolls back itself.
    ASSERT_TRUE(db().begin());
    ASSERT_GE(db().execute(R"(INSERT INTO "表1" ("身份证号") VALUES ('x'))"), 0) << db().SQLErrText;
    db().rollback();
    EXPECT_TRUE(entries().empty());
    // Saved once the last is set right, each row is journalled once.
    many.rows().set(1199, col::kPeopleId, "410105200010001199");
    ASSERT_TRUE(storeEntryRows(many, db()).ok);
    std::set<std::string> inserted;
    for (const Entry& e : entries())
        if (e.op == "新增") inserted.insert(e.id);
    EXPECT_EQ(entries().size(), 1200u);
    EXPECT_EQ(inserted.size(), 1200u);
}

ZOR_ON_BOTH_STORES(JournalTest);

}  // namespace
}  // namespace zor
