// Taking back the operator's changes of the entry rows, newest first, while
// other rows come and go.
#include "data/rows/edit_history.h"

#include <gtest/gtest.h>

#include "data/tables/schema.h"

namespace zor {
namespace {

class EditHistoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int r = 0; r < 3; ++r) {
            rows.insertRow();
            rows.set(std::size_t(r), col::kName, "学生" + std::to_string(r));
        }
        history.attach(&rows);
    }
    // What leaving a field does: the history hears of it, then the row is written.
    void edit(std::size_t row, int column, Text value) {
        history.beginEdit(row, column);
        rows.set(row, column, value);
    }
    Text name(std::size_t row) { return toText(rows.get(row, col::kName)); }

    RowBuffer rows{col::kStudentCount};
    EditHistory history;
};

TEST_F(EditHistoryTest, EachChangeGoesBackNewestFirstUntilNoneIsLeft) {
    edit(0, col::kName, "张三");
    edit(1, col::kName, "李四");
    edit(0, col::kName, "张叁");
    EXPECT_EQ(history.size(), 3u);

    auto step = history.undo();
    ASSERT_TRUE(step);
    EXPECT_EQ(step->row, 0u);
    EXPECT_EQ(step->field, col::kName);
    EXPECT_EQ(name(0), "张三");
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(name(1), "学生1");
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(name(0), "学生0");
    EXPECT_FALSE(history.undo());
    EXPECT_FALSE(history.canUndo());
}

TEST_F(EditHistoryTest, OneStepTakesBackWhatTheChecksWroteWithTheField) {
    history.beginEdit(2, col::kPeopleId);
    rows.set(2, col::kPeopleId, "410105200005060011");
    rows.set(2, col::kBirthDate, "2000-05-06");  // written by the entry check
    rows.set(2, col::kSex, "1");
    ASSERT_TRUE(history.undo());
    EXPECT_FALSE(rows.get(2, col::kPeopleId));
    EXPECT_FALSE(rows.get(2, col::kBirthDate));
    EXPECT_FALSE(rows.get(2, col::kSex));
}

TEST_F(EditHistoryTest, AFieldLeftUnchangedIsNoStep) {
    history.beginEdit(0, col::kName);
    rows.set(0, col::kName, "学生0");
    history.beginEdit(1, col::kAddress);
    EXPECT_FALSE(history.canUndo());
}

TEST_F(EditHistoryTest, StepsFollowTheirRowAsOthersComeAndGo) {
    edit(2, col::kName, "王五");
    edit(0, col::kName, "张三");
    rows.insertRow(0);  // every row moves down one
    rows.deleteRow(1);  // the row 张三 was edited in goes, and its step with it
    EXPECT_EQ(history.size(), 1u);
    const auto step = history.undo();
    ASSERT_TRUE(step);
    EXPECT_EQ(step->row, 2u);
    EXPECT_EQ(name(2), "学生2");
}

TEST_F(EditHistoryTest, ReplacedRowsOrANewAttachEmptyTheHistory) {
    edit(0, col::kName, "张三");
    rows.reset();
    EXPECT_FALSE(history.canUndo());

    rows.insertRow();
    edit(0, col::kName, "李四");
    history.attach(&rows);
    EXPECT_FALSE(history.canUndo());
    edit(0, col::kName, "王五");
    history.attach(nullptr);
    EXPECT_FALSE(history.undo());
    EXPECT_EQ(name(0), "王五");
}

}  // namespace
}  // namespace zor
