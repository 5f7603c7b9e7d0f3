// The tools a clerk reaches from the keyboard: the lists sorted by a column and
// filtered by a find text, Ctrl+Z, the print preview, the layout remembered,
// and the names a screen reader gives the controls.
#include <QAccessible>
#include <QHeaderView>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QToolTip>

#include "ui/list_order_model.h"
#include "zorl_fixture.h"

namespace zor::test {
namespace {

class ZorlListToolsTest : public ZorlTest {
  protected:
    void SetUp() override {
        ZorlTest::SetUp();
        store({student("数学系", "2023", "张三", kId1), student("外语系", "2021", "李四", kId2),
               student("计算机系", "2022", "王五", kId3),
               student("数学系", "2023", "欧阳娜", kId4)});
    }
    // The names of the student list's rows as shown, top to bottom.
    std::vector<std::string> shownNames() {
        const QAbstractItemModel* m = window->studentList()->table()->model();
        std::vector<std::string> names;
        for (int r = 0; r < m->rowCount(); ++r)
            names.push_back(m->index(r, col::kName).data().toString().toStdString());
        return names;
    }
    QLineEdit* field(int column) {
        return qobject_cast<QLineEdit*>(window->entryForm()->field(column));
    }
};

TEST_F(ZorlListToolsTest, AHeaderSortsInChineseOrderThenDescendingAndTheRowsStayPut) {
    ZorlWindow& w = showWindow();
    button("cb_1")->click();
    const std::vector<std::string> stored = shownNames();
    QHeaderView* header = w.studentList()->table()->horizontalHeader();
    const int name = col::kName;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(name) + 5, header->height() / 2));
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"李四", "欧阳娜", "王五", "张三"}));
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), name);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // Ctrl+Shift+S on the current column: descending.
    QTableView* list = w.studentList()->table();
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, name));
    QTest::keyClick(list, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"张三", "王五", "欧阳娜", "李四"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // The rows themselves keep their order: a double-click on the top row
    // chooses 张三's row number, and 删除 takes 张三.
    std::vector<std::string> buffer;
    for (std::size_t r = 0; r < rows().rowCount(); ++r)
        buffer.push_back(std::string(*rows().get(r, col::kName)));
    EXPECT_EQ(buffer, stored);
    doubleClickListRow(1);
    ASSERT_EQ(rows().get(std::size_t(w.chosenRow() - 1), col::kName), TextView("张三"));
    EXPECT_EQ(field(col::kName)->text(), QStringLiteral("张三"));
    button("cb_8")->click();
    const auto left = storedColumn("姓名");
    EXPECT_EQ(std::count(left.begin(), left.end(), Text("张三")), 0);
    EXPECT_EQ(left.size(), 3u);
}

TEST_F(ZorlListToolsTest, CtrlFFiltersByAnyColumnAndByInitialsAndEscShowsAllAgain) {
    ZorlWindow& w = showWindow();
    button("cb_1")->click();
    QTest::keyClick(w.studentList()->table(), Qt::Key_F, Qt::ControlModifier);
    QLineEdit* find = w.studentList()->findField();
    ASSERT_TRUE(find->isVisible());
    ASSERT_EQ(QApplication::focusWidget(), find);
    const struct {
        const char* typed;
        std::vector<std::string> names;
    } cases[] = {
        {"数学", {"张三", "欧阳娜"}},                    // part of the department
        {"2022", {"王五"}},                              // the grade
        {"oy", {"欧阳娜"}},                              // initials of a name
        {"ZS", {"张三"}},                                // letter case aside
        {"0025", {"李四"}},                              // part of the identity number
        {"金水路", {"张三", "李四", "王五", "欧阳娜"}},  // the address, in every row
        {"不存在", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        find->clear();
        typeText(find, QString::fromUtf8(c.typed));
        std::vector<std::string> shown = shownNames(), expected = c.names;
        std::sort(shown.begin(), shown.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(w.studentList()->shownCountText(),
                  QStringLiteral("显示 %1 / 4").arg(c.names.size()));
    }
    QTest::keyClick(find, Qt::Key_Escape);
    EXPECT_FALSE(find->isVisible());
    EXPECT_EQ(shownNames().size(), 4u);
    EXPECT_EQ(focusName(), "dw_2");
}

TEST_F(ZorlListToolsTest, CtrlZTakesBackEachLeftFieldsChangeUntilTheSave) {
    ZorlWindow& w = showWindow();
    button("cb_1")->click();
    const Text before = toText(rows().get(0, col::kName));
    const QString shownBefore = QString::fromStdString(*before);
    const auto leave = [&](int column, const QString& text) {
        QLineEdit* f = field(column);
        f->setFocus();
        f->selectAll();
        typeText(f, text);
        QTest::keyClick(f, Qt::Key_Tab);
    };
    leave(col::kName, QStringLiteral("张叁"));
    leave(col::kAddress, QStringLiteral("开封"));
    // A field being typed in keeps Ctrl+Z for its own typing.
    QLineEdit* name = field(col::kName);
    name->setFocus();
    name->end(false);
    typeText(name, QStringLiteral("丰"));
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(name->text(), QStringLiteral("张叁"));
    EXPECT_EQ(w.editHistory().size(), 2u);

    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(rows().get(0, col::kAddress), TextView("郑州市金水路1号"));
    EXPECT_EQ(focusName(), "家庭住址");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(toText(rows().get(0, col::kName)), before);
    EXPECT_EQ(field(col::kName)->text(), shownBefore);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);  // nothing left
    EXPECT_EQ(toText(rows().get(0, col::kName)), before);

    // 保存 ends the history.
    leave(col::kName, QStringLiteral("张叁"));
    w.enableSaveAfterCheck();
    button("cb_3")->click();
    ASSERT_EQ(texts().back(), "保存成功");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(rows().get(0, col::kName), TextView("张叁"));
}

TEST_F(ZorlListToolsTest, ThePrintQuestionOffersAPreviewOfThePagesAsPrinted) {
    ZorlWindow& w = openWindow();
    button("cb_1")->click();
    op.setNextPrintAnswer(Operator::PrintAnswer::Preview);
    int pages = -1;
    QTimer::singleShot(0, &w, [&] {
        auto* dialog = w.findChild<QPrintPreviewDialog*>();
        ASSERT_NE(dialog, nullptr);
        if (auto* preview = dialog->findChild<QPrintPreviewWidget*>()) {
            preview->updatePreview();
            pages = preview->pageCount();
        }
        dialog->reject();
    });
    button("cb_10")->click();
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(op.printerProposals().empty());  // no printer dialog, nothing printed
    EXPECT_EQ(texts(), std::vector<std::string>{"是否确认打印!"});
}

TEST_F(ZorlListToolsTest, TheLayoutComesBackWhereItFitsTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ZorlWindow& w = showWindow();
    // (this screen is smaller than the window's layout would have it)
    w.setMinimumSize(200, 200);
    const QRect place(screen.left() + 20, screen.top() + 30, 700, 560);
    w.setGeometry(place);
    w.studentList()->table()->setColumnWidth(col::kAddress, 333);
    const QList<int> shares{120, 240};
    w.splitter()->setSizes(shares);
    const QList<int> sizes = w.splitter()->sizes();
    ASSERT_TRUE(w.close());

    ZorlWindow& again = openWindow();
    again.setMinimumSize(200, 200);
    again.show();
    EXPECT_EQ(again.geometry(), place);
    EXPECT_EQ(again.studentList()->table()->columnWidth(col::kAddress), 333);
    EXPECT_EQ(again.splitter()->sizes(), sizes);
    // The erroneous list's widths were its own fit: it fits them again.
    EXPECT_TRUE(again.errorList()->columnWidths().isEmpty());

    // Larger than the screen (saved on another one): the window opens as at first.
    again.setGeometry(QRect(screen.topLeft(), screen.size() * 2));
    ASSERT_TRUE(again.close());
    EXPECT_LT(ZorlWindow(op, db()).width(), screen.width() * 2);
}

TEST_F(ZorlListToolsTest, AScreenReaderHearsEachControlsLabelAndItsValue) {
    ZorlWindow& w = openWindow();
    button("cb_1")->click();
    const auto name = [](QWidget* widget) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
        return a ? a->text(QAccessible::Name) : QStringLiteral("<none>");
    };
    const auto value = [](QWidget* widget) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
        QAccessibleValueInterface* v = a ? a->valueInterface() : nullptr;
        return v ? v->currentValue().toString() : a->text(QAccessible::Value);
    };
    EntryForm* form = w.entryForm();
    for (int c = 0; c < form->columnCount(); ++c) {
        const QString label = QString::fromUtf8(studentTable().columns[std::size_t(c)].name.data());
        EXPECT_EQ(name(form->field(c)), label) << c;
    }
    EXPECT_EQ(value(form->field(col::kSex)), QStringLiteral("男"));
    EXPECT_EQ(value(form->field(col::kName)).toStdString(), *rows().get(0, col::kName));
    EXPECT_EQ(name(w.findChild<QComboBox*>("ddlb_1")), QStringLiteral("查询条件"));
    EXPECT_EQ(name(w.findChild<QLineEdit*>("sle_2")), QStringLiteral("查询内容"));
    EXPECT_EQ(name(w.studentList()->table()), QStringLiteral("学生基本信息列表"));
    EXPECT_EQ(name(w.errorList()->table()), QStringLiteral("有误学生信息列表"));
    EXPECT_EQ(name(button("cb_3")), QStringLiteral("保存"));
    w.enableSaveAfterCheck();
    EXPECT_EQ(name(w.studentList()->table()), QStringLiteral("正确学生信息列表"));
}

// Narrow texts give their room to cut ones: 缴费年限 (one digit) no wider than
// its header needs, the address shown whole; a width the operator set stays.
TEST_F(ZorlListToolsTest, ColumnsTakeTheWidthOfTheirTextsWithinTheListsWidth) {
    ZorlWindow& w = openWindow();
    QTableView* list = w.studentList()->table();
    button("cb_1")->click();
    const QFontMetrics fm = list->fontMetrics();
    const int header = fm.horizontalAdvance(QStringLiteral("缴费年限"));
    EXPECT_GE(list->columnWidth(col::kYearsPaid), header);
    EXPECT_LE(list->columnWidth(col::kYearsPaid), header + 40);
    EXPECT_GT(list->columnWidth(col::kAddress),
              fm.horizontalAdvance(QStringLiteral("郑州市金水路1号")) + 6);

    list->setColumnWidth(col::kYearsPaid, 150);  // as the operator drags it
    button("cb_1")->click();
    EXPECT_EQ(list->columnWidth(col::kYearsPaid), 150);
}

// A code drop-down showing a long value from outside its codes (an import may
// bring one): its tooltip shows the whole value, then how to type a code.
TEST_F(ZorlListToolsTest, ALongResidenceShowsWholeAsItsTooltip) {
    ZorlWindow& w = showWindow();
    const QString place = QStringLiteral("河南省郑州市金水区文化路街道办事处第一居民委员会");
    rows().set(0, col::kResidence, place.toStdString());
    auto* combo = qobject_cast<QComboBox*>(w.entryForm()->field(col::kResidence));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->currentText(), place);
    QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), combo->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(combo, &tip);
    EXPECT_TRUE(QToolTip::text().startsWith(place)) << QToolTip::text().toStdString();
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("键入代码")));
    QToolTip::hideText();
}

}  // namespace
}  // namespace zor::test
