// The main window and the department window at the keyboard, as a clerk uses
// them: where the focus is after opening, "插入" and "清屏", the order the Tab
// key visits every control in, a student entered, checked and saved by keys
// alone, and a date that is no real day keeping the focus.
#include <QAbstractItemView>
#include <QToolTip>
#include <cstring>
#include <functional>

#include "ui/whole_text_tip.h"
#include "ui/zord_window.h"
#include "zorl_fixture.h"

namespace zor::test {
namespace {

// Presses a key on whatever has the focus, as a person would.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, key, modifiers);
}

// The controls Tab visits from the one with the focus until it comes back.
std::vector<std::string> tabWalk(Qt::Key key = Qt::Key_Tab) {
    const QWidget* start = QApplication::focusWidget();
    std::vector<std::string> names{focusName()};
    for (int i = 0; i < 60; ++i) {
        press(key);
        if (QApplication::focusWidget() == start) return names;
        names.push_back(focusName());
    }
    ADD_FAILURE() << "the focus never came back to " << names.front();
    return names;
}

// The window's controls after the entry form, in the order of their tab
// positions (ties in the window's declaration order); "保存" is disabled until
// a check and takes no focus.
const std::vector<std::string> kAfterTheForm{"dw_2",  "cb_4",  "cb_1",  "cb_14", "cb_9",   "cb_6",
                                             "cb_2",  "cb_10", "cb_18", "cb_8",  "ddlb_1", "cb_7",
                                             "cb_11", "cb_17", "dw_4",  "cb_12", "sle_2",  "cb_13"};

class ZorlKeyboardTest : public ZorlTest {
  protected:
    // Types into whatever has the focus, key by key (the first key may open an editor).
    static void type(const QString& text) {
        for (const QChar ch : text) typeText(QApplication::focusWidget(), QString(ch));
    }
    QLineEdit* edit(int column) {
        return qobject_cast<QLineEdit*>(window->entryForm()->field(column));
    }
};

TEST_F(ZorlKeyboardTest, TheFocusStartsInTheFormsFirstField) {
    storeDepartments({"数学系"});
    showWindow();
    EXPECT_EQ(focusName(), "系");

    struct Case {
        const char* name;
        std::function<void()> act;
        const char* field;
    };
    const std::vector<Case> cases{
        {"插入 clicked", [&] { QTest::mouseClick(button("cb_2"), Qt::LeftButton); }, "系"},
        {"Alt+I", [] { press(Qt::Key_I, Qt::AltModifier); }, "系"},
        {"清屏 clicked", [&] { QTest::mouseClick(button("cb_6"), Qt::LeftButton); }, "身份证号"},
        // After "清屏" the identity number leads the form's order.
        {"Alt+I after 清屏", [] { press(Qt::Key_I, Qt::AltModifier); }, "身份证号"},
        {"Alt+C", [] { press(Qt::Key_C, Qt::AltModifier); }, "身份证号"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->findChild<QWidget*>("sle_2")->setFocus();
        c.act();
        EXPECT_EQ(focusName(), c.field);
    }
}

TEST_F(ZorlKeyboardTest, TabVisitsEveryControlOnceAndComesBack) {
    storeDepartments({"数学系"});
    store({student("数学系", "2023", "张三", kId1)});
    ZorlWindow& w = showWindow();
    // Rows in both lists: a list is still one stop.
    button("cb_1")->click();
    w.errorView().rows().appendRows({student("数学系", "2023", "李四", "12345")});

    std::vector<std::string> atOpen{"系",       "年级",       "姓名",     "性别",
                                    "身份证号", "出生日期",   "入学年月", "毕业年月",
                                    "家庭住址", "户口所在地", "低保标志", "缴费年限"};
    atOpen.insert(atOpen.end(), kAfterTheForm.begin(), kAfterTheForm.end());
    EXPECT_EQ(tabWalk(), atOpen);

    // Shift+Tab walks the same circle backwards.
    std::vector<std::string> back{atOpen.front()};
    back.insert(back.end(), atOpen.rbegin(), atOpen.rend() - 1);
    EXPECT_EQ(tabWalk(Qt::Key_Backtab), back);

    op.setNextAnswer(true);             // the erroneous row may go
    press(Qt::Key_C, Qt::AltModifier);  // 清屏
    std::vector<std::string> afterClear{"身份证号", "系",         "姓名",     "年级",
                                        "性别",     "出生日期",   "入学年月", "毕业年月",
                                        "家庭住址", "户口所在地", "低保标志", "缴费年限"};
    afterClear.insert(afterClear.end(), kAfterTheForm.begin(), kAfterTheForm.end());
    EXPECT_EQ(tabWalk(), afterClear);
}

TEST_F(ZorlKeyboardTest, ArrowKeysMoveWithinAListAndTabLeavesIt) {
    store({student("数学系", "2023", "张三", kId1), student("数学系", "2023", "李四", kId2),
           student("数学系", "2023", "王五", kId3)});
    ZorlWindow& w = showWindow();
    button("cb_1")->click();
    QTableView* list = w.studentList()->table();
    list->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(w.studentList()->currentRow(), 1);
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    EXPECT_EQ(w.studentList()->currentRow(), 2);
    EXPECT_EQ(list->currentIndex().column(), 1);
    EXPECT_EQ(focusName(), "dw_2");
    press(Qt::Key_Tab);
    EXPECT_EQ(focusName(), "cb_4");
    // The highlight stays the commands' business: moving selects nothing.
    EXPECT_FALSE(w.studentList()->isRowSelected(2));
}

// Tab and Enter from the first field to the last, the drop-downs by their keys,
// then "数据校验", "保存" and "插入" by theirs: no mouse at all.
TEST_F(ZorlKeyboardTest, AStudentIsEnteredCheckedAndSavedByKeysAlone) {
    writeFile("tavikon.INI", "[configer]\nxi=计算机系\nnianji=2023\n");
    storeDepartments({"计算机系", "数学系"});
    showWindow();
    int keys = 0;  // besides the texts of 身份证号, 姓名 and 家庭住址
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        press(k, m);
        ++keys;
    };
    auto digits = [&](const char* text) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        keys += int(std::strlen(text));
    };
    ASSERT_EQ(focusName(), "系");
    key(Qt::Key_Return);  // 系: the configured one
    key(Qt::Key_Return);  // 年级: the configured one
    type(QStringLiteral("张三"));
    key(Qt::Key_Return);
    key(Qt::Key_Return);  // 性别: the identity number gives it
    ASSERT_EQ(focusName(), "身份证号");
    type(kId2);
    key(Qt::Key_Return);
    key(Qt::Key_Return);  // 出生日期: the identity number gave it
    // The number pad's own Enter does as well.
    digits("202309");
    key(Qt::Key_Enter, Qt::KeypadModifier);
    digits("202707");
    key(Qt::Key_Enter, Qt::KeypadModifier);
    type(QStringLiteral("郑州市金水路1号"));
    key(Qt::Key_Return);
    ASSERT_EQ(focusName(), "户口所在地");
    digits("1");  // 郑州, by its code
    key(Qt::Key_Return);
    key(Qt::Key_Return);  // 低保标志: "否" already
    ASSERT_EQ(focusName(), "缴费年限");
    digits("4");
    key(Qt::Key_V, Qt::AltModifier);  // 数据校验
    key(Qt::Key_S, Qt::AltModifier);  // 保存
    EXPECT_EQ(texts(), (std::vector<std::string>{"数据校验完毕!", "保存成功"}));
    const Row expected = studentRow({{col::kDepartment, "计算机系"},
                                     {col::kSex, "2"},
                                     {col::kPeopleId, kId2},
                                     {col::kBirthDate, "2001-02-03 00:00:00.000"},
                                     {col::kYearsPaid, "4"}});
    for (int c = 0; c < col::kStudentCount; ++c)
        EXPECT_EQ(storedColumn(studentTable().columns[std::size_t(c)].name.data()),
                  std::vector<Text>{expected[std::size_t(c)]})
            << studentTable().columns[std::size_t(c)].name;
    // Eleven fields left by Enter; 14 keys to fill four fields (入学年月 and
    // 毕业年月 six digits each, the codes of 户口所在地 and 缴费年限); the check
    // and the save: 27, and one more for "插入" of the next student.
    EXPECT_EQ(keys, 27);
    key(Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(focusName(), "系");
    EXPECT_EQ(window->entryForm()->currentRow(), 2);
}

// The drop-downs of code values take their codes from the keys (the number
// pad included); any other key leaves them as they are.
TEST_F(ZorlKeyboardTest, ACodeListTakesItsCodeFromTheKeys) {
    showWindow();
    struct Case {
        int column;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        Text stored;
        const char* shown;
    };
    const Case cases[] = {
        {col::kSex, Qt::Key_9, Qt::KeypadModifier, "9", "9", "未说明性别"},
        {col::kSex, Qt::Key_2, Qt::NoModifier, "2", "2", "女"},
        {col::kSex, Qt::Key_7, Qt::NoModifier, "7", "2", "女"},  // no such code
        {col::kResidence, Qt::Key_0, Qt::KeypadModifier, "0", "0", "非郑州"},
        {col::kLowIncome, Qt::Key_1, Qt::NoModifier, "1", "1", "是"},
        {col::kYearsPaid, Qt::Key_6, Qt::KeypadModifier, "6", "6", "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(studentTable().columns[std::size_t(c.column)].name);
        auto* combo = qobject_cast<QComboBox*>(window->entryForm()->field(c.column));
        combo->setFocus(Qt::TabFocusReason);
        QTest::keyClick(combo, c.key, c.modifiers);
        EXPECT_EQ(rows().get(0, c.column), c.stored ? TextView(*c.stored) : TextView{});
        EXPECT_EQ(combo->currentText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(QApplication::focusWidget(), combo);
    }
    EXPECT_EQ(window->entryForm()->field(col::kSex)->toolTip(),
              QStringLiteral("键入代码：1 男，2 女，9 未说明性别"));
}

// A date that is no real day is told once and stays in its field, selected,
// however the operator tries to leave; the row never holds it.
TEST_F(ZorlKeyboardTest, AnImpossibleDateKeepsTheFocus) {
    struct Case {
        const char* name;
        std::function<void()> leave;
    };
    const std::vector<Case> cases{
        {"Tab", [] { press(Qt::Key_Tab); }},
        {"Shift+Tab", [] { press(Qt::Key_Backtab); }},
        {"Enter", [] { press(Qt::Key_Return); }},
        {"a click on another field",
         [this] { QTest::mouseClick(window->entryForm()->field(col::kAddress), Qt::LeftButton); }},
        {"Alt+S", [] { press(Qt::Key_S, Qt::AltModifier); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showWindow();
        window->enableSaveAfterCheck();
        QLineEdit* birth = edit(col::kBirthDate);
        birth->setFocus(Qt::TabFocusReason);
        birth->setCursorPosition(0);
        QTest::keyClicks(birth, "20050230");
        c.leave();
        EXPECT_EQ(texts(),
                  std::vector<std::string>{"出生日期录入错误，请按 yyyy-mm-dd 输入有效日期"});
        EXPECT_EQ(QApplication::focusWidget(), birth);
        EXPECT_EQ(birth->selectedText(), "2005-02-30");
        EXPECT_EQ(rows().get(0, col::kBirthDate), TextView{});
        // Trying again tells nothing new; a day that exists is taken.
        press(Qt::Key_Tab);
        EXPECT_EQ(texts().size(), 1u);
        EXPECT_EQ(QApplication::focusWidget(), birth);
        birth->setCursorPosition(0);
        QTest::keyClicks(birth, "20050228");
        press(Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), birth);
        EXPECT_EQ(rows().get(0, col::kBirthDate), TextView("2005-02-28"));
        op.clear();
        window.reset();
    }
}

// A message box takes the window's activation while it shows, and the window
// may still be inactive when the box has gone; the date keeps its selection for
// when the window is active again.
class BoxLikeOperator : public ScriptedOperator {
  public:
    void message(std::string_view title, std::string_view text) override {
        ScriptedOperator::message(title, text);
        QWidget box;
        box.show();
        QApplication::setActiveWindow(&box);
        box.hide();
        QApplication::setActiveWindow(nullptr);
    }
};

TEST_F(ZorlKeyboardTest, AnImpossibleDateStaysSelectedAcrossTheMessageBox) {
    BoxLikeOperator boxes;
    ZorlWindow w(boxes, db());
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto* birth = qobject_cast<QLineEdit*>(w.entryForm()->field(col::kBirthDate));
    birth->setFocus(Qt::TabFocusReason);
    birth->setCursorPosition(0);
    QTest::keyClicks(birth, "20050230");
    press(Qt::Key_Tab);
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{"出生日期录入错误，请按 yyyy-mm-dd 输入有效日期"});
    QApplication::setActiveWindow(&w);
    EXPECT_EQ(QApplication::focusWidget(), birth);
    EXPECT_EQ(birth->selectedText(), "2005-02-30");
}

// A field not being edited shows the start of its text; a text too long for
// its field or its list cell is shown whole as the tooltip.
TEST_F(ZorlKeyboardTest, ALongTextShowsItsStartAndWholeAsTooltip) {
    const QString address =
        QStringLiteral("河南省郑州市金水区文化路一百号院三号楼二单元五楼东户（近农业路口）");
    Row r = student("计算机系", "2023", "张三", kId1);
    r[col::kAddress] = address.toStdString();
    store({r});
    ZorlWindow& w = showWindow();
    button("cb_1")->click();
    QLineEdit* field = edit(col::kAddress);
    ASSERT_TRUE(isCut(*field)) << field->width();
    EXPECT_EQ(field->cursorPosition(), 0);
    QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), field->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(field, &tip);
    EXPECT_EQ(QToolTip::text(), address);
    QToolTip::hideText();

    // Typed at the end and left: the start shows again.
    field->setFocus(Qt::TabFocusReason);
    field->end(false);
    typeText(field, QStringLiteral("旁"));
    press(Qt::Key_Tab);
    EXPECT_EQ(field->cursorPosition(), 0);

    // The list: the cut address cell, the short name cell.
    QTableView* list = w.studentList()->table();
    auto tipOver = [&](int column) {
        QToolTip::hideText();
        for (int i = 0; i < 100 && QToolTip::isVisible(); ++i) QTest::qWait(10);
        const QRect cell = list->visualRect(list->model()->index(0, column));
        QHelpEvent e(QEvent::ToolTip, cell.center(), list->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(list->viewport(), &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    list->scrollTo(list->model()->index(0, col::kAddress));
    EXPECT_EQ(tipOver(col::kAddress), address + QStringLiteral("旁"));
    list->scrollTo(list->model()->index(0, col::kName));
    EXPECT_EQ(tipOver(col::kName), QString());
}

class ZordKeyboardTest : public ZorlKeyboardTest {
  protected:
    ZordWindow& openDepartments() {
        showWindow();
        button("cb_13")->click();
        ZordWindow* z = window->departmentWindow();
        EXPECT_NE(z, nullptr);
        QApplication::setActiveWindow(z);
        EXPECT_TRUE(QTest::qWaitForWindowActive(z));
        return *z;
    }
    // The focused control, with the grid's current row: "dw_1:2".
    static std::string where(ZordWindow& z) {
        std::string name = focusName();
        if (name == "dw_1")
            name.append(":").append(std::to_string(z.table()->currentIndex().row() + 1));
        return name;
    }
    static std::string department(ZordWindow& z, std::size_t row) {
        return std::string(z.departmentView().rows().get(row, 0).value_or("<null>"));
    }
};

TEST_F(ZordKeyboardTest, TabWalksTheCellsThenTheButtonsAndComesBack) {
    storeDepartments({"数学系", "物理系"});
    ZordWindow& z = openDepartments();
    z.table()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(where(z), "dw_1:1");
    // 保存 20, 插入 30, 删除 40 after the grid.
    std::vector<std::string> seen{where(z)};
    for (int i = 0; i < 6; ++i) {
        press(Qt::Key_Tab);
        seen.push_back(where(z));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"dw_1:1", "dw_1:2", "dw_1:3", "cb_3", "cb_2", "cb_8",
                                              "dw_1:3"}));
    struct Case {
        const char* name;
        int fromRow;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* to;
    };
    const std::vector<Case> cases{
        {"Shift+Tab from the first cell", 1, Qt::Key_Backtab, Qt::ShiftModifier, "cb_8"},
        {"Shift+Tab within", 2, Qt::Key_Backtab, Qt::ShiftModifier, "dw_1:1"},
        {"Ctrl+Tab from the first cell", 1, Qt::Key_Tab, Qt::ControlModifier, "cb_3"},
        {"Ctrl+Shift+Tab within", 2, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier,
         "cb_8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        z.table()->setFocus(Qt::TabFocusReason);
        z.table()->setCurrentIndex(z.table()->model()->index(c.fromRow - 1, 0));
        press(c.key, c.modifiers);
        EXPECT_EQ(where(z), c.to);
    }
}

TEST_F(ZordKeyboardTest, ANameTypedIntoACellIsTakenWhenTabOrCtrlTabLeaves) {
    storeDepartments({"数学系"});
    ZordWindow& z = openDepartments();
    QTableView* grid = z.table();
    grid->setFocus(Qt::TabFocusReason);
    // The empty last row: Tab takes the name and goes on to "保存".
    grid->setCurrentIndex(grid->model()->index(1, 0));
    type(QStringLiteral("物理系"));
    EXPECT_TRUE(grid->viewport()->isAncestorOf(QApplication::focusWidget()));  // an editor
    press(Qt::Key_Tab);
    EXPECT_EQ(where(z), "cb_3");
    EXPECT_EQ(department(z, 1), "物理系");
    press(Qt::Key_Space);  // "保存"
    EXPECT_EQ(texts(), std::vector<std::string>{"保存成功"});
    EXPECT_EQ(storedDepartments(), (std::vector<Text>{"数学系", "物理系"}));

    // Tab within the grid takes the name and edits the next cell; Ctrl+Tab
    // takes it and leaves.
    grid->setFocus(Qt::TabFocusReason);
    grid->setCurrentIndex(grid->model()->index(0, 0));
    type(QStringLiteral("化"));
    press(Qt::Key_Tab);
    EXPECT_EQ(where(z), "dw_1:2");
    EXPECT_EQ(department(z, 0), "化");
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(where(z), "cb_3");
    for (const QLineEdit* e : grid->findChildren<QLineEdit*>()) EXPECT_FALSE(e->isVisible());
    grid->setFocus(Qt::TabFocusReason);
    grid->setCurrentIndex(grid->model()->index(0, 0));
    type(QStringLiteral("化学系"));
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(where(z), "cb_3");
    EXPECT_EQ(department(z, 0), "化学系");
}

}  // namespace
}  // namespace zor::test
