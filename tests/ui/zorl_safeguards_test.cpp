// What keeps a clerk's work from slipping away: the key of a disabled command
// does nothing, a command that would drop unsaved rows asks first, a row
// chosen before the list changed is never the one deleted, and a save the
// database refused can simply be made again.
#include <functional>

#include "support/file_access.h"
#include "zorl_fixture.h"

namespace zor::test {
namespace {

class ZorlSafeguardTest : public ZorlTest {
  protected:
    QLineEdit* nameField() {
        return qobject_cast<QLineEdit*>(window->entryForm()->field(col::kName));
    }
    std::string path(const char* name) { return (sandbox->dir() / name).string(); }
};

TEST_F(ZorlSafeguardTest, TheKeyOfADisabledCommandTypesNothingAndRunsNothing) {
    store({student("数学系", "2023", "张三", kId1)});
    const struct {
        const char* button;
        Qt::Key key;
    } accelerators[] = {
        {"cb_2", Qt::Key_I},  {"cb_6", Qt::Key_C}, {"cb_14", Qt::Key_V}, {"cb_3", Qt::Key_S},
        {"cb_1", Qt::Key_A},  {"cb_8", Qt::Key_D}, {"cb_12", Qt::Key_L}, {"cb_9", Qt::Key_O},
        {"cb_10", Qt::Key_P}, {"cb_4", Qt::Key_X},
    };
    ZorlWindow& w = showWindow();
    for (const auto& a : accelerators) {
        SCOPED_TRACE(a.button);
        button(a.button)->setEnabled(false);
        QLineEdit* field = nameField();
        field->setFocus();
        field->setText(QStringLiteral("2024级"));
        field->end(false);
        QTest::keyClick(field, a.key, Qt::AltModifier);
        EXPECT_EQ(field->text(), QStringLiteral("2024级"));
        EXPECT_TRUE(op.shown().empty());
        EXPECT_EQ(rows().rowCount(), 1u);  // nothing inserted, listed or cleared
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(focusName(), "姓名");
        button(a.button)->setEnabled(true);
    }
    // Alt with a letter that names no command types nothing either.
    QLineEdit* field = nameField();
    field->setFocus();
    for (const Qt::Key key : {Qt::Key_Q, Qt::Key_Z, Qt::Key_1}) {
        QTest::keyClick(field, key, Qt::AltModifier);
        EXPECT_EQ(field->text(), QStringLiteral("2024级"));
    }
}

TEST_F(ZorlSafeguardTest, EnterOrSpaceOnAListRowChoosesItAndGoesToTheForm) {
    store({student("数学系", "2023", "张三", kId1), student("数学系", "2023", "李四", kId2),
           student("数学系", "2023", "王五", kId3)});
    ZorlWindow& w = showWindow();
    button("cb_1")->click();
    QTableView* list = w.studentList()->table();
    for (const auto& [key, row] : {std::pair{Qt::Key_Return, 2L}, std::pair{Qt::Key_Space, 3L},
                                   std::pair{Qt::Key_Enter, 1L}}) {
        SCOPED_TRACE(row);
        list->setFocus();
        list->setCurrentIndex(list->model()->index(int(row - 1), 2));
        QTest::keyClick(list, key);
        EXPECT_EQ(w.chosenRow(), row);
        EXPECT_EQ(w.entryForm()->currentRow(), row);
        for (long r = 1; r <= 3; ++r) EXPECT_EQ(w.studentList()->isRowSelected(r), r == row);
        EXPECT_EQ(focusName(), "系");
    }
    // The erroneous list's rows are not the form's: its keys choose nothing.
    w.errorView().rows().appendRows({student("x", "y", "甲", "12345")});
    QTableView* errors = w.errorList()->table();
    errors->setFocus();
    errors->setCurrentIndex(errors->model()->index(0, 0));
    QTest::keyClick(errors, Qt::Key_Return);
    EXPECT_EQ(w.chosenRow(), 1);
    EXPECT_EQ(focusName(), "dw_4");
}

// Each command that drops the rows in hand, with nothing unsaved (no question),
// and with unsaved rows: 否 changes nothing, 是 goes on.
TEST_F(ZorlSafeguardTest, ACommandThatDropsUnsavedRowsAsksOnceFirst) {
    store({student("数学系", "2023", "张三", kId1)});
    writeFile("students.csv", "系,年级,姓名\n外语系,2021,赵六\n外语系,2021,钱七\n");
    struct Command {
        const char* name;
        const char* button;
        std::function<void()> before;
        std::size_t rowsAfter;  // the entry rows once the command ran
    };
    const Command commands[] = {
        {"关闭", "cb_4", [] {}, 1},
        {"导入文件", "cb_9", [&] { op.setNextFileName(path("students.csv")); }, 2},
        {"查询全部", "cb_1", [] {}, 1},
        {"查询", "cb_7",
         [&] {
             window->findChild<QComboBox*>("ddlb_1")->setCurrentIndex(3);  // 姓名
             window->findChild<QLineEdit*>("sle_2")->setText(QStringLiteral("张三"));
         },
         1},
        {"清屏", "cb_6", [] {}, 1},
    };
    for (const Command& c : commands) {
        for (const int unsaved : {0, 1, 2}) {  // none; some, answered 否; some, answered 是
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(unsaved));
            ZorlWindow& w = openWindow();
            w.show();
            op.clear();
            if (unsaved > 0) {
                fill(0, student("数学系", "2023", "李四", kId2));
                op.setNextAnswer(unsaved == 2);
            }
            c.before();
            button(c.button)->click();
            const std::vector<std::string> asked =
                unsaved > 0 ? std::vector<std::string>{"有 1 行尚未保存，是否放弃？"}
                            : std::vector<std::string>{};
            const std::vector<std::string> shown = texts();
            ASSERT_GE(shown.size(), asked.size());
            EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + long(asked.size())),
                      asked);
            if (unsaved == 1) {
                EXPECT_EQ(rows().rowCount(), 1u);
                EXPECT_EQ(rows().get(0, col::kName), TextView("李四"));
                EXPECT_TRUE(w.isVisible());
                EXPECT_EQ(w.saveMode(), "");
            } else if (std::string_view(c.button) == "cb_4") {
                EXPECT_FALSE(w.isVisible());
            } else {
                EXPECT_EQ(rows().rowCount(), c.rowsAfter);
                EXPECT_NE(rows().get(0, col::kName), TextView("李四"));
            }
        }
    }
}

TEST_F(ZorlSafeguardTest, ClosingWithOnlyErroneousRowsAsksForThemToo) {
    ZorlWindow& w = openWindow();
    w.show();
    std::vector<Row> imported;
    for (int i = 0; i < 7; ++i) imported.push_back(student("x", "y", "甲", std::to_string(i)));
    w.errorView().rows().appendRows(imported);
    EXPECT_FALSE(w.close());
    EXPECT_EQ(texts(), std::vector<std::string>{"有 7 行尚未保存，是否放弃？"});
    EXPECT_EQ(w.errorView().rows().rowCount(), 7u);
}

// After the rows were replaced, the row chosen before names no one: 删除 says so.
TEST_F(ZorlSafeguardTest, AfterTheRowsAreReplacedNoRowIsChosen) {
    store({student("数学系", "2023", "张三", kId1), student("数学系", "2023", "李四", kId2),
           student("数学系", "2023", "王五", kId3)});
    writeFile("students.csv", "系,年级,姓名\n外语系,2021,赵六\n外语系,2021,钱七\n");
    const std::pair<const char*, std::function<void()>> replacers[] = {
        {"cb_1", [] {}},
        {"cb_7",
         [&] {
             window->findChild<QComboBox*>("ddlb_1")->setCurrentIndex(2);  // 系
             window->findChild<QLineEdit*>("sle_2")->setText(QStringLiteral("数学系"));
         }},
        {"cb_9", [&] { op.setNextFileName(path("students.csv")); }},
        {"cb_6", [] {}},
    };
    for (const auto& [name, before] : replacers) {
        SCOPED_TRACE(name);
        ZorlWindow& w = openWindow();
        w.show();
        button("cb_1")->click();
        doubleClickListRow(2);
        ASSERT_EQ(w.chosenRow(), 2);
        before();
        button(name)->click();
        EXPECT_EQ(w.chosenRow(), 0);
        for (long r = 1; r <= long(rows().rowCount()); ++r)
            EXPECT_FALSE(w.studentList()->isRowSelected(r));
        op.clear();
        button("cb_8")->click();
        EXPECT_EQ(texts(), std::vector<std::string>{"请先选择要删除的学生"});
        EXPECT_EQ(storedColumn("姓名").size(), 3u);
    }
}

// The database locked by another program: the save fails, "保存" stays enabled
// with the focus on it, and the same save goes through once the lock is gone.
TEST_F(ZorlSafeguardTest, ASaveRefusedByALockedDatabaseCanBeMadeAgain) {
    ZorlWindow& w = showWindow();
    fill(0, student("数学系", "2023", "李四", kId2));
    w.enableSaveAfterCheck();
    {
        ExclusiveLock lock(sandbox->dir() / "zor.mdb");
        ASSERT_TRUE(lock.held());
        nameField()->setFocus();
        QTest::keyClick(nameField(), Qt::Key_S, Qt::AltModifier);
        ASSERT_EQ(texts().size(), 1u);
        EXPECT_TRUE(texts()[0].starts_with("保存失败")) << texts()[0];
    }
    EXPECT_TRUE(button("cb_3")->isEnabled());
    // (the window's focus, as it is when the window is active again)
    ASSERT_NE(w.focusWidget(), nullptr);
    EXPECT_EQ(w.focusWidget()->objectName(), "cb_3");
    EXPECT_TRUE(storedColumn("姓名").empty());
    QTest::keyClick(w.focusWidget(), Qt::Key_Space);
    EXPECT_EQ(texts().back(), "保存成功");
    EXPECT_EQ(storedColumn("姓名"), std::vector<Text>{"李四"});
    EXPECT_FALSE(button("cb_3")->isEnabled());
}

}  // namespace
}  // namespace zor::test
