// Opening the main window: its controls, the configured defaults from
// "tavikon.INI", the shared rows of the form and the list, and closing it.
#include <QCloseEvent>
#include <QLabel>

#include "data/text/text_codec.h"
#include "ui/row_buffer_model.h"
#include "ui/screen_fit.h"
#include "zorl_fixture.h"

namespace zor::test {
namespace {

// Checks the main window from its first opening to its closing. The fixture tests get a window
// from openWindow(), change its row buffer through rows(), and read the questions it asked through
// op and texts(). The configured defaults are read while the window opens, so a test that wants
// them writes the file first. The one plain TEST works out fittedSize by numbers alone, and the
// laptop test then uses that function to find the room the real window must fit into. Whether a
// close asks anything follows from the state of the rows, which the last two tests check from both
// sides.
TEST_F(ZorlTest, OpensWithEveryControlNamedAndTitled) {
    ZorlWindow& w = openWindow();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("学生信息采集"));
    const std::vector<std::pair<const char*, const char*>> buttons{
        {"cb_17", "导出有误信息"}, {"cb_14", "数据校验"}, {"cb_13", "系信息维护"},
        {"cb_12", "全部删除"},     {"cb_11", "导出文件"}, {"cb_10", "打印"},
        {"cb_18", "统计"},         {"cb_9", "导入文件"},  {"cb_8", "删除"},
        {"cb_7", "查询"},          {"cb_6", "清屏"},      {"cb_4", "关闭"},
        {"cb_3", "保存"},          {"cb_2", "插入"},      {"cb_1", "查询全部"}};
    for (const auto& [name, text] : buttons) {
        ASSERT_NE(button(name), nullptr) << name;
        EXPECT_EQ(button(name)->text(), QString::fromUtf8(text)) << name;
    }
    for (const char* name : {"dw_1", "dw_2", "dw_3", "dw_4", "ddlb_1", "st_1", "sle_2"})
        EXPECT_NE(w.findChild<QWidget*>(name), nullptr) << name;
    const std::vector<std::pair<const char*, const char*>> groups{{"gb_1", "学生基本信息"},
                                                                  {"gb_2", "学生基本信息"},
                                                                  {"gb_3", "查询条件"},
                                                                  {"gb_4", "有误学生信息"}};
    for (const auto& [name, title] : groups)
        EXPECT_EQ(w.findChild<QGroupBox*>(name)->title(), QString::fromUtf8(title)) << name;
    EXPECT_EQ(w.findChild<QLabel*>("st_1")->text(), QStringLiteral("等于"));
    // A child of a hidden window reports itself invisible, so without this show the two checks
    // below would pass whatever the window did.
    w.show();
    EXPECT_FALSE(w.findChild<QWidget*>("dw_3")->isVisible());
    EXPECT_FALSE(w.findChild<QWidget*>("gb_3")->isVisible());
    // The bottom row, left to right.
    std::vector<int> xs;
    // x() counts from the parent widget, so these numbers mean left to right only while the
    // buttons share one parent.
    for (const char* name : {"cb_10", "cb_18", "cb_8", "cb_1", "cb_2", "cb_14", "cb_3", "cb_9",
                             "cb_12", "cb_6", "cb_4"})
        xs.push_back(button(name)->x());
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
    EXPECT_FALSE(button("cb_3")->isEnabled());
    EXPECT_TRUE(op.shown().empty());
}

TEST(FittedSize, ThePreferredSizeShrinksToTheScreenButNotBelowTheMinimum) {
    struct Case {
        const char* name;
        QSize preferred, minimum;
        QRect area;
        QMargins frame;
        QSize expected;
    };
    const QMargins frame(4, 30, 4, 4);
    // Width and height are worked out apart: the preferred length, cut to the area less the frame,
    // then raised to the minimum. 800x600 less 8 and 34 leaves 792x566. 640x480 leaves 632x446,
    // under the minimum both ways, so 800x500 comes back although it overflows the screen.
    const Case cases[] = {
        {"room enough", {874, 720}, {800, 500}, {0, 0, 1920, 1040}, frame, {874, 720}},
        // 1366x768 less a task bar of 40, less the frame: 694 left of 720.
        {"a laptop screen", {874, 720}, {800, 500}, {0, 0, 1366, 728}, frame, {874, 694}},
        {"narrower than preferred", {874, 720}, {600, 500}, {0, 0, 800, 600}, frame, {792, 566}},
        {"smaller than the minimum", {874, 720}, {800, 500}, {0, 0, 640, 480}, frame, {800, 500}},
        {"minimum above preferred", {720, 720}, {874, 500}, {0, 0, 1920, 1040}, frame, {874, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fittedSize(c.preferred, c.minimum, c.area, c.frame), c.expected);
    }
}

// With a title bar and a task bar, 1366x768 leaves about 1358x694 for the
// window; the lists give up the height the window lacks.
TEST_F(ZorlTest, TheWholeWindowFitsALaptopScreen) {
    ZorlWindow& w = openWindow();
    // The preferred size is larger than the area and the default QSize sets no minimum, so the
    // result is the bare room: 1366 - 8 by 728 - 34, or 1358x694.
    const QSize room = fittedSize({2000, 2000}, {}, {0, 0, 1366, 728}, {4, 30, 4, 4});
    EXPECT_LE(w.minimumSizeHint().width(), room.width());
    EXPECT_LE(w.minimumSizeHint().height(), room.height());
    w.resize(w.width(), room.height());
    w.show();
    // Layout changes wait in the event queue; the positions and heights read below are settled
    // only after it has run.
    QApplication::processEvents();
    EXPECT_EQ(w.height(), room.height());
    for (const char* name : {"cb_4", "cb_13", "cb_17", "dw_1", "dw_2", "dw_4"}) {
        const QWidget* c = w.findChild<QWidget*>(name);
        // The controls may sit inside other widgets, so their corners are mapped to the window
        // before being compared with its rectangle.
        const QRect inWindow(c->mapTo(&w, QPoint(0, 0)), c->size());
        EXPECT_TRUE(w.rect().contains(inWindow)) << name;
    }
    const int form = w.findChild<QWidget*>("dw_1")->height();
    const int list = w.studentList()->height(), errors = w.errorList()->height();
    EXPECT_GT(list, 3 * w.fontMetrics().height());
    EXPECT_NEAR(list, errors, 2);
    w.resize(w.width(), room.height() - 100);
    QApplication::processEvents();
    EXPECT_EQ(w.findChild<QWidget*>("dw_1")->height(), form);  // the form keeps its height
    EXPECT_LT(w.studentList()->height(), list);
}

TEST_F(ZorlTest, OpensWithOneRowSharedByFormAndList) {
    ZorlWindow& w = openWindow();
    ASSERT_EQ(rows().rowCount(), 1u);
    // Comparing addresses proves one buffer behind both views, not two with equal contents.
    EXPECT_EQ(&w.entryView().rows(), &w.studentView().rows());
    // No configuration: empty texts, not nulls.
    EXPECT_EQ(rows().get(0, col::kDepartment), TextView(""));
    EXPECT_EQ(rows().get(0, col::kGrade), TextView(""));
    EXPECT_EQ(rows().get(0, col::kLowIncome), TextView("0"));
    EXPECT_EQ(w.studentList()->model()->rowCount(), 1);
    // The buffer holds the code "0"; the list's model turns it into the word shown.
    EXPECT_EQ(w.studentList()->model()->index(0, col::kLowIncome).data().toString(),
              QStringLiteral("否"));
    // The form counts rows from 1, the buffer from 0.
    EXPECT_EQ(w.entryForm()->currentRow(), 1);
    // The defaults alone are nothing to save: closing asks nothing.
    EXPECT_FALSE(w.hasUnsavedRows());
    EXPECT_EQ(w.criterion(), 1);
    EXPECT_EQ(w.saveMode(), "");
}

// The bytes reach the file unchanged, so a case may use any encoding; the expected texts are
// UTF-8.
struct IniCase {
    const char* name;
    std::string bytes;
    const char* xi;
    const char* nianji;
};

TEST_F(ZorlTest, OpensWithTheConfiguredDepartmentAndGrade) {
    // The second case also has spaces around the equals sign and after the value, and bare line
    // feeds; the value must come back trimmed. In the third, xi stands under another section and
    // must not be taken, while nianji still is.
    const std::vector<IniCase> cases{
        {"utf8", "[configer]\r\nxi=计算机系\r\nnianji=2023\r\n", "计算机系", "2023"},
        {"gbk, names in other case", *utf8ToGb18030("[CONFIGER]\nXi = 数学系 \nNIANJI=2022级\n"),
         "数学系", "2022级"},
        {"key in another section", "[other]\nxi=x\n[configer]\nnianji=2021\n", "", "2021"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("tavikon.INI", c.bytes);
        ZorlWindow& w = openWindow();
        EXPECT_EQ(w.defaultDepartment(), c.xi);
        EXPECT_EQ(rows().get(0, col::kDepartment), TextView(c.xi));
        EXPECT_EQ(rows().get(0, col::kGrade), TextView(c.nianji));
        EXPECT_EQ(rows().get(0, col::kLowIncome), TextView("0"));
        auto* xiField = qobject_cast<QComboBox*>(w.entryForm()->field(col::kDepartment));
        EXPECT_EQ(xiField->currentText(), QString::fromUtf8(c.xi));
        // Destroys the window so that the next round opens one that reads the new file; w dangles
        // from here on.
        window.reset();
    }
}

TEST_F(ZorlTest, ClosingAsksOnlyWhenSomethingWouldBeLost) {
    ZorlWindow& w = openWindow();
    w.show();
    // Defaults only: closes without a question.
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(op.shown().empty());

    openWindow();
    window->show();
    rows().set(0, col::kName, "张三");
    // The answer is set before close(), because the question is asked and answered inside that
    // call. A no keeps the window open with its row, so the second close asks the same question
    // again.
    op.setNextAnswer(false);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    op.setNextAnswer(true);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(texts(), (std::vector<std::string>{"有 1 行尚未保存，是否放弃？",
                                                 "有 1 行尚未保存，是否放弃？"}));
    EXPECT_TRUE(op.shown()[0].isQuestion);
    EXPECT_EQ(op.shown()[0].title, "");
}

TEST_F(ZorlTest, UnsavedMeansChangedStoredRowsAndPendingDeletionsToo) {
    store({student("计算机系", "2023", "张三", kId1)});
    ZorlWindow& w = openWindow();
    button("cb_1")->click();
    EXPECT_FALSE(w.hasUnsavedRows());
    rows().set(0, col::kName, "张三丰");
    EXPECT_TRUE(w.hasUnsavedRows());
    button("cb_1")->click();
    // The only stored row leaves the buffer here, so counting the remaining rows would find
    // nothing to save; the deletion still waiting to be written must count.
    rows().deleteRow(0);
    EXPECT_TRUE(w.hasUnsavedRows());
}

}  // namespace
}  // namespace zor::test
