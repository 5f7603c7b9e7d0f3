// The students counted by one or two columns on both stores: blank values
// under "（空）", codes by their display texts (and a code that the list lacks
// as it stands), groups in the code list's or the Chinese order, totals.
#include "data/store/student_stats.h"

#include <gtest/gtest.h>

#include "data/store/transaction.h"
#include "support/store_fixture.h"

namespace zor {
namespace {

using Grid = std::vector<std::vector<std::string>>;

// 系, 年级, 性别, 户口所在地, 低保标志, 缴费年限 of one stored student.
struct Stored {
    // Every field may be null, which differs from an empty text when stored but not when counted.
    Text department, grade, sex, residence, lowIncome, yearsPaid;
};

// All grids below are worked out from these seven rows, so a changed row changes several of them.
// 数学系 comes to 3 because the last row's leading space is ignored, and " 1" as a residence joins
// the code 1, which makes 郑州 4.
const std::vector<Stored> kStudents{
    {"数学系", "2023", "1", "1", "0", "3"},
    {"数学系", "2023", "2", "0", "1", "3"},
    {"物理系", "2024", "2", "1", "0", std::nullopt},
    {"物理系", "2023", "9", " 1", "", "6"},
    {std::nullopt, "2024", "男", "2", "0", "3"},  // the display text stored; a code the list lacks
    {"  ", "2024", "1", "1", "0", "1"},
    {" 数学系", "2024", "1", "0", std::nullopt, "4"},
};

class StudentStatsTest : public test::StoreTest {
  protected:
    // Numbers the students from 1 at each call, so a second call in one test would repeat the same
    // 身份证号. An ASSERT that fails here leaves only this helper, not the test that called it.
    void store(const std::vector<Stored>& students) {
        int id = 0;
        for (const Stored& s : students) {
            // Parameters are bound by position: they follow the column list of the INSERT, with
            // the fixed name and the running number set between the fields of Stored.
            const std::vector<SqlParam> params{
                {s.department},         {s.grade},     {"学生"},      {s.sex},
                {std::to_string(++id)}, {s.residence}, {s.lowIncome}, {s.yearsPaid}};
            ASSERT_EQ(
                db().execute(
                    R"(INSERT INTO "表1" ("系", "年级", "姓名", "性别", "身份证号",)"
                    R"( "户口所在地", "低保标志", "缴费年限") VALUES (?, ?, ?, ?, ?, ?, ?, ?))",
                    params),
                1)
                << db().SQLErrText;
        }
    }
    // A failed count is noted with EXPECT, since ASSERT cannot be used in a function that returns
    // a value; the caller's comparison still runs.
    Grid counted(std::vector<int> by) {
        StudentCounts counts;
        EXPECT_TRUE(countStudents(db(), by, counts)) << db().SQLErrText;
        return counts.grid();
    }
};

TEST_P(StudentStatsTest, CountsByOneAndTwoColumnsWithTotals) {
    store(kStudents);
    struct Case {
        const char* name;
        std::vector<int> by;
        Grid expected;
    };
    // A grid is a header row, the groups, then the totals. For 系 by 性别, 数学系 has sex 1 in the first
    // and last student and 2 in the second: 2, 1, 0, total 3. The （空） row has 2 under 男, one
    // stored as the text 男 and one as the code 1.
    const std::vector<Case> cases{
        {"by 系: blanks and nulls under （空）, last; spaces around a text ignored",
         {col::kDepartment},
         {{"系", "人数"}, {"数学系", "3"}, {"物理系", "2"}, {"（空）", "2"}, {"合计", "7"}}},
        {"by 性别: display texts in the code list's order, a stored text joins its code",
         {col::kSex},
         {{"性别", "人数"}, {"男", "4"}, {"女", "2"}, {"未说明性别", "1"}, {"合计", "7"}}},
        {"by 户口所在地: a code outside the list shows as it is, after the list",
         {col::kResidence},
         {{"户口所在地", "人数"}, {"非郑州", "2"}, {"郑州", "4"}, {"2", "1"}, {"合计", "7"}}},
        {"by 低保标志: an empty text and a null count alike",
         {col::kLowIncome},
         {{"低保标志", "人数"}, {"否", "4"}, {"是", "1"}, {"（空）", "2"}, {"合计", "7"}}},
        {"by 系 and 性别: a column per group, a totals column and row",
         {col::kDepartment, col::kSex},
         {{"系＼性别", "男", "女", "未说明性别", "合计"},
          {"数学系", "2", "1", "0", "3"},
          {"物理系", "0", "1", "1", "2"},
          {"（空）", "2", "0", "0", "2"},
          {"合计", "4", "2", "1", "7"}}},
        {"by 年级 and 缴费年限: only the years that occur, （空） last",
         {col::kGrade, col::kYearsPaid},
         {{"年级＼缴费年限", "1", "3", "4", "6", "（空）", "合计"},
          {"2023", "0", "2", "0", "1", "0", "3"},
          {"2024", "1", "1", "1", "0", "1", "4"},
          {"合计", "1", "3", "1", "1", "1", "7"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(counted(c.by), c.expected) << c.name;
}

// Groups come from the values found, not from the code list: without students even 男 and 女 get no
// column, and the two-column grid keeps just its 合计 column and row.
TEST_P(StudentStatsTest, NoStudentsGiveTheTotalsAlone) {
    EXPECT_EQ(counted({col::kDepartment}), (Grid{{"系", "人数"}, {"合计", "0"}}));
    EXPECT_EQ(counted({col::kGrade, col::kSex}), (Grid{{"年级＼性别", "合计"}, {"合计", "0"}}));
}

// An empty store counts as a success with total 0, so only the false result and SQLErrText tell a
// failed query from no students.
TEST_P(StudentStatsTest, AFailingStoreIsReported) {
    ASSERT_GE(db().execute(R"(DROP TABLE "表1")"), 0) << db().SQLErrText;
    StudentCounts counts;
    EXPECT_FALSE(countStudents(db(), std::vector<int>{col::kSex}, counts));
    EXPECT_FALSE(db().SQLErrText.empty());
}

// Needs no store. The entries of kCountableColumns index kStudentColumns, and looking up a
// column's name must lead back to the same index. A real column that is not countable, such as 姓名,
// gives -1, and so do two names joined by a comma.
TEST(CountableColumns, AreFoundByNameAndNoOtherColumnIs) {
    for (const int c : kCountableColumns)
        EXPECT_EQ(countableColumnNamed(kStudentColumns[static_cast<std::size_t>(c)].name), c);
    for (const char* other : {"姓名", "身份证号", "出生日期", "", "系,年级"})
        EXPECT_EQ(countableColumnNamed(other), -1) << other;
}

ZOR_ON_BOTH_STORES(StudentStatsTest);

}  // namespace
}  // namespace zor
