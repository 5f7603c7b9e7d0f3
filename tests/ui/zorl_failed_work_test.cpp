// A command whose work off the window's thread throws (out of memory, above
// all): the operator hears what failed, the window goes on, and the rows in
// hand are as they were.
#include <functional>
#include <new>
#include <stdexcept>

#include "ui/background_work.h"
#include "zorl_fixture.h"

namespace zor::test {
namespace {

// Each test puts an exception into nextWorkFailure() and clicks a button, so that command's
// background work fails on demand. The scripted operator then shows what was reported, while the
// entry rows and the database column show what survived. The failure has to be set just before the
// click it is meant for, since the next work to run uses it up.
class ZorlFailedWorkTest : public ZorlTest {
  protected:
    void SetUp() override {
        ZorlTest::SetUp();
        openWindow();
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        // The slot outlives the window, so a failure no command took would otherwise strike in a
        // later test.
        nextWorkFailure() = nullptr;
        ZorlTest::TearDown();
    }
    // Copies every cell into its own Text, so the snapshot stays comparable after a command has
    // worked on the live rows.
    std::vector<std::vector<Text>> rowsInHand() {
        std::vector<std::vector<Text>> out;
        for (std::size_t r = 0; r < rows().rowCount(); ++r) {
            std::vector<Text> row;
            for (int c = 0; c < col::kStudentCount; ++c) row.push_back(toText(rows().get(r, c)));
            out.push_back(std::move(row));
        }
        return out;
    }
    int listRows() { return window->studentList()->table()->model()->rowCount(); }
};

TEST_F(ZorlFailedWorkTest, TheCommandReportsTheFailureAndTheRowsStay) {
    store({student("外语系", "2021", "赵六", kId4)});
    // This row is only in the entry rows while 赵六 is only in the database, so a lost row and an
    // unwanted write show up separately.
    fill(0, student("计算机系", "2023", "张三", kId1));
    writeFile("students.csv",
              "系,年级,姓名,性别,身份证号,出生日期,入学年月,毕业年月,家庭住址,户口所在地,"
              "低保标志,缴费年限\n"
              "数学系,2022,李四,2,410105200102030025,2001-02-03,202209,202607,开封,0,0,4\n");
    struct Case {
        const char* name;
        const char* button;
        // An exception_ptr lets one table hold different types: bad_alloc is reported as 内存不足,
        // runtime_error("boom") as 意外错误 with its text.
        std::exception_ptr failure;
        std::string message;
        std::function<void()> before = [] {};
        bool dropsRows = false;  // asks first whether the unsaved row may go (yes)
    };
    const std::vector<Case> cases{
        {"check", "cb_14", std::make_exception_ptr(std::bad_alloc()), "数据校验失败：内存不足"},
        {"check, another fault", "cb_14", std::make_exception_ptr(std::runtime_error("boom")),
         "数据校验失败：意外错误（boom）"},
        {"import", "cb_9", std::make_exception_ptr(std::bad_alloc()), "导入失败：内存不足",
         [&] {
             op.setNextAnswer(true);
             op.setNextFileName((sandbox->dir() / "students.csv").string());
         },
         true},
        {"save", "cb_3", std::make_exception_ptr(std::bad_alloc()), "保存失败：内存不足",
         [&] {  // (the save waits for a check)
             button("cb_14")->click();
             op.clear();
         }},
        {"list all", "cb_1", std::make_exception_ptr(std::bad_alloc()),
         "读取学生信息失败：内存不足", [&] { op.setNextAnswer(true); }, true},
    };
    const auto before = rowsInHand();
    // With no row in hand, the comparisons below would prove nothing.
    ASSERT_EQ(before.size(), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        op.clear();
        c.before();
        // Set after before(), or the check that prepares the save case would take the failure
        // instead of the save.
        nextWorkFailure() = c.failure;
        button(c.button)->click();
        std::vector<std::string> shown{c.message};
        // The question precedes the work, so import expects the question first, then 导入失败：内存不足.
        if (c.dropsRows) shown.insert(shown.begin(), "有 1 行尚未保存，是否放弃？");
        EXPECT_EQ(texts(), shown);
        EXPECT_EQ(rowsInHand(), before);
        EXPECT_EQ(listRows(), 1);
        EXPECT_EQ(nextWorkFailure(), nullptr);
    }
    // Nothing reached the database, and the window still works.
    EXPECT_EQ(storedColumn("姓名"), std::vector<Text>{"赵六"});
    op.clear();
    button("cb_14")->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"数据校验完毕!"});
    op.clear();
    button("cb_3")->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"保存成功"});
    // Ordered by identity number, not by time of saving: 张三's 410105200005… sorts before 赵六's
    // 410105200207….
    EXPECT_EQ(storedColumn("姓名"), (std::vector<Text>{"张三", "赵六"}));
}

// The deletions' failure is the database's kind: the stored rows stay.
TEST_F(ZorlFailedWorkTest, AFailedDeletionKeepsTheStoredRows) {
    store({student("外语系", "2021", "赵六", kId4)});
    button("cb_1")->click();
    ASSERT_EQ(rows().rowCount(), 1u);
    op.clear();
    nextWorkFailure() = std::make_exception_ptr(std::bad_alloc());
    button("cb_12")->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"全部删除失败\n内存不足"});
    EXPECT_EQ(storedColumn("姓名"), std::vector<Text>{"赵六"});
}

}  // namespace
}  // namespace zor::test
