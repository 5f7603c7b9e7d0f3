// "导入文件" with a list in its own layout: the columns shown first, changed
// by keys, 确定 and 取消, and the choice kept for the next file with the
// same header.
#include <QTableWidget>
#include <QTimer>

#include <functional>

#include "ui/column_mapping_dialog.h"
#include "zorl_fixture.h"

namespace zor::test {
namespace {

// 性别 written as display texts, one of them no code at all.
const std::string kList =
    "2024级新生名单\n"
    "姓名,身份证号码,院系,年级,性别,户籍,是否低保,缴费年限,住址,毕业年月,入学年月,出生日期\n"
    "张三,410105200005060011,计算机系,2023,男,郑州,否,3,郑州市,202707,202309,2000-05-06\n"
    "李四,410105200102030025,数学系,2022,M,非郑州,是,4,开封市,202607,202209,2001-02-03\n";

class ColumnMappingDialogTest : public ZorlTest {
  protected:
    void SetUp() override {
        ZorlTest::SetUp();
        showWindow();
        writeFile("list.csv", kList);
    }

    // Presses "导入文件" on the list; `act` gets the dialog once it shows
    // (false when it never did).
    bool importWith(const std::function<void(ColumnMappingDialog&)>& act) {
        bool seen = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* dialog = dynamic_cast<ColumnMappingDialog*>(QApplication::activeModalWidget());
            if (!dialog || seen) return;
            seen = true;
            timer.stop();
            QApplication::setActiveWindow(dialog);
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            act(*dialog);
        });
        timer.start(10);
        op.setNextAnswer(true);
        op.setNextFileName((sandbox->dir() / "list.csv").string());
        button("cb_9")->click();
        return seen;
    }

    static void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
    static QString previewCell(ColumnMappingDialog& d, int row, int column) {
        const QTableWidgetItem* item = d.preview()->item(row, column);
        return item ? item->text() : QString();
    }
};

TEST_F(ColumnMappingDialogTest, TheColumnsAreShownAndChangedByKeysBeforeTheListLoads) {
    rows().reset();
    rows().appendRows({student("x", "y", "甲", kId3)});
    const bool shown = importWith([&](ColumnMappingDialog& d) {
        EXPECT_EQ(d.columnChoice(col::kDepartment)->currentText(), QStringLiteral("C 列“院系”"));
        EXPECT_EQ(d.columnChoice(col::kAddress)->currentText(), QStringLiteral("I 列“住址”"));
        EXPECT_EQ(rows().rowCount(), 1u);  // nothing loaded yet
        // The first rows as they will load: display texts as codes, the rest as they stand.
        EXPECT_EQ(d.preview()->rowCount(), 2);
        EXPECT_EQ(previewCell(d, 0, col::kName), QStringLiteral("张三"));
        EXPECT_EQ(previewCell(d, 0, col::kSex), QStringLiteral("1"));
        EXPECT_EQ(previewCell(d, 1, col::kSex), QStringLiteral("M"));
        EXPECT_EQ(previewCell(d, 1, col::kResidence), QStringLiteral("0"));
        // To 家庭住址's drop-down, and its first choice: 不导入.
        ASSERT_EQ(QApplication::focusWidget(), d.columnChoice(0));
        for (int i = 0; i < col::kAddress; ++i) key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), d.columnChoice(col::kAddress));
        key(Qt::Key_Home);
        EXPECT_EQ(d.columnChoice(col::kAddress)->currentText(), QStringLiteral("不导入"));
        EXPECT_EQ(previewCell(d, 0, col::kAddress), QString());
        key(Qt::Key_Return);  // 确定
    });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(texts() == std::vector<std::string>{"有 1 行尚未保存，是否放弃？"});
    ASSERT_EQ(rows().rowCount(), 2u);
    EXPECT_EQ(rows().get(0, col::kDepartment), TextView("计算机系"));
    EXPECT_EQ(rows().get(0, col::kSex), TextView("1"));
    EXPECT_EQ(rows().get(0, col::kResidence), TextView("1"));
    EXPECT_EQ(rows().get(0, col::kBirthDate), TextView("2000-05-06"));
    EXPECT_EQ(rows().get(0, col::kAddress), std::nullopt);
    EXPECT_EQ(rows().get(1, col::kSex), TextView("M"));
    EXPECT_EQ(rows().sourceLine(0), 3);

    // The same header again: the choice made is offered; 取消 changes nothing.
    const bool again = importWith([&](ColumnMappingDialog& d) {
        EXPECT_EQ(d.columnChoice(col::kAddress)->currentText(), QStringLiteral("不导入"));
        EXPECT_EQ(d.columnChoice(col::kName)->currentText(), QStringLiteral("A 列“姓名”"));
        key(Qt::Key_Escape);
    });
    ASSERT_TRUE(again);
    ASSERT_EQ(rows().rowCount(), 2u);
    EXPECT_EQ(rows().get(0, col::kAddress), std::nullopt);
}

TEST_F(ColumnMappingDialogTest, CancelLeavesTheListsAsTheyWere) {
    rows().reset();
    rows().appendRows({student("x", "y", "甲", kId3)});
    window->errorView().rows().appendRows({student("x", "y", "乙", kId4)});
    ASSERT_TRUE(importWith([](ColumnMappingDialog&) { key(Qt::Key_Escape); }));
    ASSERT_EQ(rows().rowCount(), 1u);
    EXPECT_EQ(rows().get(0, col::kName), TextView("甲"));
    EXPECT_EQ(window->errorView().rows().rowCount(), 1u);
}

TEST_F(ColumnMappingDialogTest, TheExportsOwnLayoutLoadsWithoutAsking) {
    writeFile("list.csv",
              "系,年级,姓名,性别,身份证号,出生日期,入学年月,毕业年月,家庭住址,户口所在地,低保标志,"
              "缴费年限\n"
              "计算机系,2023,张三,男,410105200005060011,2000-05-06,202309,202707,郑州,郑州,0,3\n");
    EXPECT_FALSE(importWith([](ColumnMappingDialog&) { key(Qt::Key_Escape); }));
    ASSERT_EQ(rows().rowCount(), 1u);
    EXPECT_EQ(rows().get(0, col::kSex), TextView("男"));  // as it stands, by position
    EXPECT_EQ(rows().get(0, col::kResidence), TextView("郑州"));
}

}  // namespace
}  // namespace zor::test
