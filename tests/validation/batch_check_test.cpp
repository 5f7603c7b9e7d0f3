#include "validation/batch_check.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/rows/row_buffer.h"
#include "data/store/transaction.h"
#include "data/store/views.h"
#include "data/tables/schema.h"
#include "support/odbc_sandbox.h"

namespace zor {
namespace {

// The check takes the current day as an argument, so a fixed one keeps the results the same on
// whatever day the tests run.
const Date kToday{2024, 6, 1};

// Valid numbers of test people (region code 000000, which the check does not verify).
const std::string kMan = "000000199001010018";  // 15-character form 000000900101001
const std::string kWoman = "000000199001010026";
const std::string kLowerX = "00000019991231002x";
const std::string kUpperX = "00000019991231002X";
const std::string kOther = "000000200002290010";  // born on a leap day
// This is kMan with a wrong last digit. The weighted sum of kMan's first 17 digits is 81, which
// leaves 4 when divided by 11, and 4 stands for the check digit 8, not 9.
const std::string kWrongCheck = "000000199001010019";

// A student row with the given name and identity number; sex and birth date
// deliberately unlike what any of the numbers encode.
std::vector<Text> student(std::string name, Text id) {
    std::vector<Text> cells(col::kStudentCount);
    cells[col::kDepartment] = "计算机系";
    cells[col::kName] = std::move(name);
    cells[col::kSex] = "9";
    cells[col::kPeopleId] = std::move(id);
    cells[col::kBirthDate] = "2010-10-10";
    cells[col::kYearsPaid] = "3";
    // The other required columns, which the check also wants filled.
    cells[col::kGrade] = "2023";
    cells[col::kGraduationMonth] = "202707";
    cells[col::kAddress] = "郑州市金水路1号";
    cells[col::kResidence] = "1";
    cells[col::kLowIncome] = "0";
    return cells;
}

// Nulls come out as "<null>", which keeps them apart from empty texts in the comparisons.
std::vector<std::string> column(const RowBuffer& b, int c) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < b.rowCount(); ++i) {
        const TextView v = b.get(i, c);
        out.push_back(v ? std::string(*v) : "<null>");
    }
    return out;
}
std::vector<std::string> names(const RowBuffer& b) { return column(b, col::kName); }
std::vector<std::string> reasons(const RowBuffer& b) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < b.rowCount(); ++i) out.push_back(b.reason(i));
    return out;
}

using Names = std::vector<std::string>;

class BatchCheckTest : public ::testing::Test {
  protected:
    // Rows loaded this way count as new: they are compared with the stored numbers, and they leave
    // no deletion behind when moved.
    void load(std::vector<std::vector<Text>> students) { rows.appendRows(std::move(students)); }
    // Rows put in this way count as read from the store. They replace whatever the buffer held, so
    // a test that wants both kinds must fetch first and append the new rows afterwards.
    void fetch(const std::vector<std::vector<Text>>& students) {
        std::vector<PackedRow> packed;
        for (const auto& s : students) packed.emplace_back(s);
        rows.replaceWithFetched(std::move(packed));
    }
    // By default nothing is stored, so only faults and repeats can move a row.
    BatchCheckSummary check(const TextSet& stored = {}) {
        return runBatchCheck(rows, erroneous, stored, kToday);
    }

    RowBuffer rows{col::kStudentCount};
    RowBuffer erroneous{col::kStudentCount};
};

TEST_F(BatchCheckTest, EmptyListChecksNothing) {
    const auto s = check();
    EXPECT_EQ(s.checked, 0u);
    EXPECT_EQ(s.moved, 0u);
    EXPECT_TRUE(s.byReason.empty());
    EXPECT_EQ(erroneous.rowCount(), 0u);
}

TEST_F(BatchCheckTest, ValidRowsAreNormalisedFromTheNumber) {
    // The 15-character number gets the century after the region code and a check digit at the end:
    // 000000 900101 001 becomes 000000 19900101 001 8, which is kMan. Spaces around a number are
    // dropped, and a lower-case x stays as it is.
    load({student("甲", "000000900101001"), student("乙", "  " + kWoman + " "),
          student("丙", kLowerX)});
    const auto s = check();
    EXPECT_EQ(s.moved, 0u);
    EXPECT_EQ(column(rows, col::kPeopleId), (Names{kMan, kWoman, kLowerX}));
    // The sex follows the 17th digit: odd is "1", as the 1 in kMan, and even is "2", as the 2 in
    // kWoman and kLowerX.
    EXPECT_EQ(column(rows, col::kSex), (Names{"1", "2", "2"}));
    EXPECT_EQ(column(rows, col::kBirthDate), (Names{"1990-01-01", "1990-01-01", "1999-12-31"}));
}

// A null number passes the identity check (null sex and birth date written),
// but the save would refuse it: it is set aside as a blank required field.
TEST_F(BatchCheckTest, NullNumberIsSetAsideAsABlankRequiredField) {
    load({student("甲", std::nullopt), student("乙", std::nullopt)});
    const auto s = check();
    EXPECT_EQ(s.moved, 2u);
    EXPECT_EQ(s.duplicates, 0u);  // two nulls are not a repeat
    EXPECT_EQ(s.blankRequired, 2u);
    EXPECT_TRUE(names(rows).empty());
    EXPECT_EQ(column(erroneous, col::kSex), (Names{"<null>", "<null>"}));
    EXPECT_EQ(column(erroneous, col::kBirthDate), (Names{"<null>", "<null>"}));
    EXPECT_EQ(reasons(erroneous), (Names{"字段<身份证号:>，不可为空，请重新录入。",
                                         "字段<身份证号:>，不可为空，请重新录入。"}));
}

// A row the identity check passes but the save would refuse (家庭住址 blank,
// 毕业年月 of spaces) is set aside with the save's words for its first blank
// required column, so that the rest can be stored; optional columns may be blank.
TEST_F(BatchCheckTest, RowsWithABlankRequiredFieldAreSetAsideWithTheSavesWords) {
    auto noAddress = student("甲", kMan);
    noAddress[col::kAddress] = std::nullopt;
    auto spacesAndNoAddress = student("乙", kWoman);
    spacesAndNoAddress[col::kGraduationMonth] = "   ";
    spacesAndNoAddress[col::kAddress] = "";
    auto optionalBlank = student("丙", kLowerX);
    optionalBlank[col::kSex] = std::nullopt;
    optionalBlank[col::kEnrolMonth] = "";
    load({noAddress, spacesAndNoAddress, optionalBlank});
    const auto s = check();
    EXPECT_EQ(s.moved, 2u);
    EXPECT_EQ(s.blankRequired, 2u);
    EXPECT_EQ(s.invalid, 0u);
    EXPECT_EQ(names(rows), (Names{"丙"}));
    EXPECT_EQ(names(erroneous), (Names{"甲", "乙"}));
    EXPECT_EQ(reasons(erroneous), (Names{"字段<家庭住址:>，不可为空，请重新录入。",
                                         "字段<毕业年月:>，不可为空，请重新录入。"}));
    // The numbers were normalised before the rows were set aside.
    EXPECT_EQ(column(erroneous, col::kSex), (Names{"1", "2"}));
}

TEST_F(BatchCheckTest, ConsecutiveInvalidRowsAreAllMovedWithTheirFault) {
    // Three faulty rows stand before the valid one and three after it, so a pass that skipped the
    // neighbour of a row just taken out would leave some behind. The faults are a short number, a
    // blank one, a letter among the digits, 30 February, a birth year of 1899 and a wrong check
    // digit.
    load({student("甲", "123"), student("乙", "   "), student("丙", "0000001990010100A8"),
          student("丁", kMan), student("戊", "000000199002300016"),
          student("己", "000000189912310011"), student("庚", kWrongCheck)});
    const auto s = check();
    EXPECT_EQ(names(rows), (Names{"丁"}));
    EXPECT_EQ(s.checked, 7u);
    EXPECT_EQ(s.moved, 6u);
    EXPECT_EQ(s.invalid, 6u);
    // Sorted by number; the rows keep their values (nothing was normalised).
    EXPECT_EQ(names(erroneous), (Names{"乙", "己", "庚", "丙", "戊", "甲"}));
    EXPECT_EQ(reasons(erroneous), (Names{"长度错误", "出生日期范围错误", "校验位不正确", "格式错误",
                                         "出生日期格式错误", "长度错误"}));
    EXPECT_EQ(column(erroneous, col::kSex), Names(6, "9"));
    // The counts do not follow the sorted erroneous list: here they stand in the order in which
    // the loaded rows first show each fault. Reasons that did not occur, such as a repeat, are
    // absent and not listed with 0.
    const std::vector<std::pair<std::string, std::size_t>> byReason{{"长度错误", 2},
                                                                    {"格式错误", 1},
                                                                    {"出生日期格式错误", 1},
                                                                    {"出生日期范围错误", 1},
                                                                    {"校验位不正确", 1}};
    EXPECT_EQ(s.byReason, byReason);
}

TEST_F(BatchCheckTest, RepeatedNumbersMoveEveryRowOfTheGroup) {
    const struct {
        const char* what;
        std::vector<std::vector<Text>> students;
        Names stay;
        Names moved;  // in the erroneous list's order
    } cases[] = {
        {"15 and 18 forms of one person",
         {student("甲", "000000900101001"), student("乙", kWoman), student("丙", kMan)},
         {"乙"},
         {"丙", "甲"}},
        {"three rows of one number",
         {student("甲", kMan), student("乙", kMan), student("丙", kOther), student("丁", kMan)},
         {"丙"},
         {"丁", "乙", "甲"}},
        {"x and X differ", {student("甲", kLowerX), student("乙", kUpperX)}, {"甲", "乙"}, {}},
        {"spaces around the number do not hide a repeat",
         {student("甲", " " + kWoman), student("乙", kWoman + "  ")},
         {},
         {"乙", "甲"}},
    };
    // The cases share the fixture's two buffers, so both are emptied before each one; rows left
    // over would count as further repeats or stand in the erroneous list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rows.reset();
        erroneous.reset();
        load(c.students);
        const auto s = check();
        EXPECT_EQ(names(rows), c.stay);
        EXPECT_EQ(names(erroneous), c.moved);
        // The whole group counts, not just the rows after the first: three rows of one number give
        // 3, and none of them stays.
        EXPECT_EQ(s.duplicates, c.moved.size());
        EXPECT_EQ(reasons(erroneous), Names(c.moved.size(), "身份证号重复"));
    }
}

TEST_F(BatchCheckTest, ErroneousRowsArePrependedLastMovedFirstThenSortedStably) {
    // A row left from an earlier run, with the same (invalid) number as two new ones.
    erroneous.appendRows({student("旧", "123")});
    load({student("甲", "123"), student("乙", kMan), student("丙", "123"), student("丁", kMan),
          student("戊", "12")});
    check();
    // Moved in the order 甲 丙 戊 (faults), then 乙 丁 (repeat); each put first, so
    // 丁 乙 戊 丙 甲 旧 before the sort, which keeps that order among equal numbers.
    EXPECT_EQ(names(erroneous), (Names{"丁", "乙", "戊", "丙", "甲", "旧"}));
    // The numbers are compared as text, not by value: kMan begins with 0 and so comes before "12",
    // which comes before "123" as its beginning.
    EXPECT_EQ(column(erroneous, col::kPeopleId), (Names{kMan, kMan, "12", "123", "123", "123"}));
}

TEST_F(BatchCheckTest, MovedFetchedRowsBecomePendingDeletions) {
    fetch({student("甲", "000000900101001"), student("乙", kWrongCheck), student("丙", kWoman),
           student("丁", kWoman)});
    check();
    EXPECT_EQ(names(rows), (Names{"甲"}));
    // 甲 came from the store with 15 characters and now has 18, so it differs from what is stored.
    EXPECT_EQ(rows.state(0), RowState::Changed);  // normalised, so the save writes it
    ASSERT_EQ(rows.deletedCount(), 3u);
    // The deletions stand in the order of moving: 乙 went for its fault, then 丙 and 丁 as repeats.
    // Each keeps its original values, by which its stored row can be found.
    EXPECT_EQ(rows.deletedOriginal(0, col::kName), "乙");
    EXPECT_EQ(rows.deletedOriginal(1, col::kName), "丙");
    EXPECT_EQ(rows.deletedOriginal(2, col::kName), "丁");
    // In the erroneous list the same rows count as new, whatever they were before the move.
    for (std::size_t i = 0; i < erroneous.rowCount(); ++i)
        EXPECT_EQ(erroneous.state(i), RowState::NewModified);
}

TEST_F(BatchCheckTest, MovedNewRowsSimplyLeave) {
    load({student("甲", kWrongCheck), student("乙", kMan)});
    check();
    // A new row was never stored, so there is nothing for a later save to delete.
    EXPECT_EQ(rows.deletedCount(), 0u);
    EXPECT_EQ(names(rows), (Names{"乙"}));
}

TEST_F(BatchCheckTest, SecondRunMovesNothingAndKeepsTheFirstRunsRows) {
    load({student("甲", "000000900101001"), student("乙", "bad"), student("丙", kMan),
          student("丁", kWoman)});
    check();
    // The first run moves 乙 for its fault, and 甲 and 丙 as repeats, since 甲 becomes kMan. Only 丁 is
    // left for the second run, which adds nothing to the erroneous list and does not empty it.
    const Names stayed = names(rows), moved = names(erroneous);
    const auto s = check();
    EXPECT_EQ(s.checked, 1u);
    EXPECT_EQ(s.moved, 0u);
    EXPECT_EQ(names(rows), stayed);
    EXPECT_EQ(names(erroneous), moved);
    EXPECT_EQ(reasons(erroneous), (Names{"身份证号重复", "身份证号重复", "长度错误"}));
}

TEST_F(BatchCheckTest, NewRowsWithAStoredNumberAreMovedFetchedOnesNever) {
    fetch({student("甲", kMan)});
    rows.appendRows(
        {student("乙", "000000900101001"), student("丙", kOther), student("丁", kUpperX)});
    // 乙 turns into kMan and repeats 甲: both move as a repeat, not as stored.
    const TextSet stored{kMan, kOther};
    // kMan is in the stored set too, but the repeats are taken out first, so 乙 is counted once,
    // among the duplicates. Only 丙 reaches the comparison with the set; 丁 reaches it as well and
    // is not found there.
    const auto s = check(stored);
    EXPECT_EQ(names(rows), (Names{"丁"}));
    EXPECT_EQ(s.duplicates, 2u);
    EXPECT_EQ(s.alreadyStored, 1u);
    EXPECT_EQ(names(erroneous), (Names{"乙", "甲", "丙"}));
    EXPECT_EQ(reasons(erroneous), (Names{"身份证号重复", "身份证号重复", "身份证号已存在"}));
}

TEST_F(BatchCheckTest, FetchedRowIsNotComparedWithTheStoredNumbers) {
    fetch({student("甲", kMan), student("乙", kWoman)});
    // The set holds the rows' own numbers, as it would after reading them from the store, so
    // comparing them would move every fetched row.
    const TextSet stored{kMan, kWoman};
    EXPECT_EQ(check(stored).moved, 0u);
    EXPECT_EQ(names(rows), (Names{"甲", "乙"}));
}

// A fetched row is its own stored row: the store is asked only about the
// numbers of the new rows that steps 1 and 2 left, as they were normalised.
TEST_F(BatchCheckTest, TheStoreIsAskedOnlyAboutTheNewRowsLeft) {
    fetch({student("甲", kMan), student("乙", kWoman), student("丙", kUpperX)});
    rows.set(1, col::kPeopleId, kOther);          // changed to a number stored elsewhere
    rows.set(2, col::kPeopleId, kMan.substr(1));  // changed away and back
    rows.set(2, col::kPeopleId, kUpperX);
    rows.appendRows({student("丁", "bad"), student("戊", std::nullopt), student("己", kWoman),
                     student("庚", kUpperX), student("辛", "000000900101001")});
    std::vector<std::vector<std::string>> asked;
    StoredNumberLookup lookUp;
    lookUp.among = [&](std::span<const std::string_view> numbers, std::vector<bool>& found) {
        asked.emplace_back(numbers.begin(), numbers.end());
        ASSERT_EQ(found, std::vector<bool>(numbers.size(), false));
        found[0] = true;  // 己's number, which 乙 had when it was fetched
    };
    const auto s = runBatchCheck(rows, erroneous, lookUp, kToday);
    // 庚 and 丙 share a number, as do 辛 and 甲: repeats, never asked about.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (Names{kWoman}));
    EXPECT_EQ(s.alreadyStored, 1u);
    EXPECT_EQ(s.duplicates, 4u);
    // 戊's null number is a blank required field, set aside too.
    EXPECT_EQ(names(rows), (Names{"乙"}));
    // Sorted by number: 戊's null first, 丁's "bad" after the digits.
    EXPECT_EQ(names(erroneous), (Names{"戊", "辛", "甲", "己", "庚", "丙", "丁"}));
    EXPECT_EQ(erroneous.reason(3), "身份证号已存在");
}

TEST_F(BatchCheckTest, WithNoNewRowLeftTheStoreIsNotAsked) {
    struct Case {
        const char* what;
        std::vector<std::vector<Text>> fetched, added;
        // The last case alone sets this to false. Its new row has a valid number and would be
        // asked about otherwise.
        bool anyStored = true;
    };
    const Case cases[] = {
        {"nothing in hand", {}, {}},
        {"fetched rows only", {student("甲", kMan), student("乙", "000000900101001")}, {}},
        {"new rows all set apart",
         {student("甲", kMan)},
         {student("乙", "bad"), student("丙", kMan), student("丁", kWoman), student("戊", kWoman)}},
        {"new rows without a number", {}, {student("甲", std::nullopt)}},
        {"nothing stored at all", {}, {student("甲", kMan)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rows.reset();
        erroneous.reset();
        // Fetching replaces the buffer's rows, so it has to come before the new ones are added.
        fetch(c.fetched);
        load(c.added);
        int calls = 0;
        StoredNumberLookup lookUp;
        lookUp.among = [&calls](std::span<const std::string_view>, std::vector<bool>&) { ++calls; };
        lookUp.anyStored = [&c] { return c.anyStored; };
        runBatchCheck(rows, erroneous, lookUp, kToday);
        EXPECT_EQ(calls, 0);
        // Each row must be in one of the two buffers; the count of calls alone would not show a
        // lost row.
        EXPECT_EQ(rows.rowCount() + erroneous.rowCount(), c.fetched.size() + c.added.size());
    }
}

// Views showing the buffers hear one reset each, however many rows move.
class CountingObserver : public RowBufferObserver {
  public:
    // Notices about single rows and cells all go into one count, which must stay 0 when a change
    // is announced as a reset.
    void aboutToInsertRows(std::size_t, std::size_t) override { ++other; }
    void rowsInserted() override { ++other; }
    void aboutToRemoveRows(std::size_t, std::size_t) override { ++other; }
    void rowsRemoved() override { ++other; }
    void aboutToReset() override { ++resets; }
    // A reset is counted when it is announced, so its end is not counted again.
    void resetDone() override {}
    void cellChanged(std::size_t, int) override { ++other; }
    int resets = 0;
    int other = 0;
};

TEST_F(BatchCheckTest, ViewsHearOneReset) {
    load({student("甲", "000000900101001"), student("乙", "bad"), student("丙", kWoman),
          student("丁", kWoman)});
    CountingObserver shared, wrong;
    // The observers are added after the rows were loaded, so the notice of that insertion is not
    // counted.
    rows.addObserver(&shared);
    erroneous.addObserver(&wrong);
    check();
    EXPECT_EQ(shared.resets, 1);
    EXPECT_EQ(shared.other, 0);
    EXPECT_EQ(wrong.resets, 1);
    EXPECT_EQ(wrong.other, 0);
    // The observers are locals and end before the fixture's buffers do, so they are taken off
    // while they still exist.
    rows.removeObserver(&shared);
    erroneous.removeObserver(&wrong);
}

// The numbers already stored come from the real database file, in one query.
class StoredNumbersTest : public test::OdbcSandboxTest {};

TEST_F(StoredNumbersTest, NewRowWhoseNumberIsStoredIsMovedBeforeTheSave) {
    ASSERT_TRUE(db().begin());
    // Both numbers go in with 18 characters, while 甲 below carries the 15-character form of kMan.
    // It can match only because the check normalises a number before comparing it.
    for (const auto& id : {kMan, kOther}) {
        const SqlParam params[] = {{id}, {"某人"}};
        ASSERT_EQ(db().execute(R"(INSERT INTO "表1" ("身份证号", "姓名") VALUES (?, ?))", params),
                  1)
            << db().SQLErrText;
    }
    ASSERT_TRUE(db().commit());

    const auto stored = storedPeopleIds(db());
    EXPECT_EQ(stored.size(), 2u);
    EXPECT_TRUE(stored.contains(kMan));
    EXPECT_TRUE(stored.contains(kOther));

    DataView entry(viewD3());
    entry.setTransObject(db());
    RowBuffer erroneous(col::kStudentCount);
    entry.rows().appendRows({student("甲", "000000900101001"), student("乙", kWoman)});
    const auto s = runBatchCheck(entry.rows(), erroneous, stored, kToday);
    EXPECT_EQ(s.alreadyStored, 1u);
    ASSERT_EQ(erroneous.rowCount(), 1u);
    EXPECT_EQ(erroneous.get(0, col::kName), "甲");
    EXPECT_EQ(erroneous.reason(0), "身份证号已存在");

    // What is left saves without breaking the key.
    EXPECT_EQ(entry.update(), 1) << db().SQLErrText;
    // Two numbers were stored before, and the update adds only 乙's; 甲 had left the rows before the
    // save.
    EXPECT_EQ(storedPeopleIds(db()).size(), 3u);
}

// Looking up the numbers of the new rows in the real table sets apart the same
// rows, for the same reasons, as the set of every stored number did.
TEST_F(StoredNumbersTest, TheLookupSetsApartWhatTheSetOfAllStoredNumbersDoes) {
    struct Stored {
        std::string name, id;
    };
    // The row is an index into the fetched rows, not into the stored ones.
    struct Change {
        std::size_t row;
        std::string id;
    };
    struct Case {
        const char* what;
        std::vector<Stored> stored;
        std::vector<std::size_t> fetched;  // of the stored rows, the ones in hand
        std::vector<Change> changes;       // to the fetched rows, in order
        std::vector<std::vector<Text>> added;
        // setApart and why follow the order of the erroneous list and belong together by position,
        // so the reason at an index is that of the row at the same index.
        Names kept, setApart, why;
    };
    const std::vector<Stored> three = {{"甲", kMan}, {"乙", kWoman}, {"丙", kUpperX}};
    const Case cases[] = {
        {"new rows, one with a stored number",
         three,
         {},
         {},
         {student("丁", kOther), student("戊", kWoman)},
         {"丁"},
         {"戊"},
         {"身份证号已存在"}},
        {"a new number normalised into a stored one; a lower x is another text",
         three,
         {},
         {},
         {student("丁", "000000900101001"), student("戊", kLowerX)},
         {"戊"},
         {"丁"},
         {"身份证号已存在"}},
        {"a changed row taking the number of a stored row not in hand",
         three,
         {0},
         {{0, kWoman}},
         {},
         {"甲"},
         {},
         {}},
        {"a number changed away and back, and a new row repeating it",
         three,
         {0},
         {{0, kOther}, {0, kMan}},
         {student("丁", kMan)},
         {},
         {"丁", "甲"},
         {"身份证号重复", "身份证号重复"}},
        {"a new row with the number a changed row gave up",
         three,
         {0, 1},
         {{0, kOther}},
         {student("丁", kMan)},
         {"甲", "乙"},
         {"丁"},
         {"身份证号已存在"}},
        {"every stored row in hand and new ones",
         three,
         {0, 1, 2},
         {},
         {student("丁", kOther), student("戊", kUpperX)},
         {"甲", "乙", "丁"},
         {"戊", "丙"},
         {"身份证号重复", "身份证号重复"}},
        {"an empty table",
         {},
         {},
         {},
         {student("丁", kMan), student("戊", kWoman)},
         {"丁", "戊"},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is shared by the cases, so each one starts by emptying it. A count of 0 is
        // fine here, as for the first case, when nothing is stored yet.
        ASSERT_GE(db().execute(R"(DELETE FROM "表1")"), 0) << db().SQLErrText;
        for (const Stored& st : c.stored) {
            const SqlParam params[] = {{st.id}, {st.name}};
            ASSERT_EQ(
                db().execute(R"(INSERT INTO "表1" ("身份证号", "姓名") VALUES (?, ?))", params), 1)
                << db().SQLErrText;
        }
        // Each way on rows of its own, made alike.
        const auto inHand = [&](RowBuffer& rows) {
            std::vector<PackedRow> fetched;
            for (std::size_t f : c.fetched)
                fetched.emplace_back(student(c.stored[f].name, c.stored[f].id));
            // The order of these three steps matters: the changes need the fetched rows in place,
            // and fetching after the new rows were added would replace them.
            rows.replaceWithFetched(std::move(fetched));
            for (const Change& ch : c.changes) rows.set(ch.row, col::kPeopleId, ch.id);
            rows.appendRows(c.added);
        };
        RowBuffer bySet(col::kStudentCount), bySetErrors(col::kStudentCount);
        RowBuffer byLookup(col::kStudentCount), byLookupErrors(col::kStudentCount);
        inHand(bySet);
        inHand(byLookup);
        runBatchCheck(bySet, bySetErrors, storedPeopleIds(db()), kToday);
        runBatchCheck(byLookup, byLookupErrors, storedPeopleIdLookup(db()), kToday);
        // The lookup's result is compared with the expected rows and the set's result with the
        // lookup's, so the two ways cannot agree on a wrong answer unnoticed.
        EXPECT_EQ(names(byLookup), c.kept);
        EXPECT_EQ(names(byLookupErrors), c.setApart);
        EXPECT_EQ(reasons(byLookupErrors), c.why);
        EXPECT_EQ(names(bySet), names(byLookup));
        EXPECT_EQ(names(bySetErrors), names(byLookupErrors));
        EXPECT_EQ(reasons(bySetErrors), reasons(byLookupErrors));
        // Fetched rows that were set apart leave a pending deletion, as 甲 does when 丁 repeats its
        // number. Both ways must leave equally many for the save to write.
        EXPECT_EQ(byLookup.deletedCount(), bySet.deletedCount());
        // A failed read looks like one that found nothing, so the cases that expect no match prove
        // something only if the database reported no error.
        EXPECT_EQ(db().SQLCode, 0) << db().SQLErrText;
    }
}

// A read that fails finds nothing, as the empty set of a failed read did.
TEST_F(StoredNumbersTest, ALookupThatCannotReadFindsNothing) {
    // Without the table the query itself fails, which is different from an empty table.
    ASSERT_EQ(db().execute(R"(DROP TABLE "表1")"), 0) << db().SQLErrText;
    RowBuffer rows(col::kStudentCount), erroneous(col::kStudentCount);
    rows.appendRows({student("甲", kMan)});
    EXPECT_EQ(runBatchCheck(rows, erroneous, storedPeopleIdLookup(db()), kToday).moved, 0u);
    EXPECT_EQ(names(rows), (Names{"甲"}));
    // The check moves nothing and reports no failure of its own; the connection's code is where
    // the failed read can be seen.
    EXPECT_EQ(db().SQLCode, -1);
}

TEST_F(StoredNumbersTest, EmptyTableGivesNoNumbers) { EXPECT_TRUE(storedPeopleIds(db()).empty()); }

}  // namespace
}  // namespace zor
