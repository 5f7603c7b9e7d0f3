// The department window: inserting, saving and deleting departments in 表2,
// and the main form offering a new department after the next click on it.
#include "ui/zord_window.h"

#include <QLabel>

#include "zorl_fixture.h"

namespace zor::test {
namespace {

// Drives the department window through its real buttons. Row numbers given to typeName, chooseRow
// and isRowSelected count from 1, while the row buffer behind the view counts from 0.
class ZordTest : public ZorlTest {
  protected:
    // Reaches the window by pressing cb_13 on the main form, as the operator does. Tests that need
    // stored departments store them before this call, so that they are listed on opening.
    ZordWindow& openDepartments() {
        openWindow();
        window->show();
        button("cb_13")->click();
        ZordWindow* zord = window->departmentWindow();
        EXPECT_NE(zord, nullptr);
        return *zord;
    }
    // Row 2 becomes model index 1. The name goes in through setData, with no editor open, so it is
    // in the row at once. A failed ASSERT leaves only this helper, not the test that called it.
    static void typeName(ZordWindow& z, long row, const char* name) {
        QAbstractItemModel* m = z.table()->model();
        ASSERT_TRUE(m->setData(m->index(int(row - 1), 0), QString::fromUtf8(name)));
    }
    // Reads the buffer rather than the painted table, and writes NULL as "<null>" so that the
    // untouched last row cannot pass for an empty name.
    static std::vector<std::string> shown(ZordWindow& z) {
        std::vector<std::string> out;
        for (std::size_t r = 0; r < z.departmentView().rows().rowCount(); ++r)
            out.emplace_back(z.departmentView().rows().get(r, 0).value_or("<null>"));
        return out;
    }
};

TEST_F(ZordTest, OpensOnTheDepartmentsWithOneEmptyRowOnce) {
    storeDepartments({"数学系"});
    ZordWindow& z = openDepartments();
    EXPECT_EQ(z.windowTitle(), "Untitled");
    EXPECT_TRUE(z.isVisible());
    EXPECT_EQ(shown(z), (std::vector<std::string>{"数学系", "<null>"}));
    for (const auto& [name, text] :
         std::vector<std::pair<const char*, QString>>{{"cb_8", QStringLiteral("删除")},
                                                      {"cb_2", QStringLiteral("插入")},
                                                      {"cb_3", QStringLiteral("保存")}})
        EXPECT_EQ(buttonOf(z, name)->text(), text);
    // A second press brings the same window forward.
    button("cb_13")->click();
    // The same address as before shows that no second window replaced the first.
    EXPECT_EQ(window->departmentWindow(), &z);
}

TEST_F(ZordTest, SavedDepartmentsReachTheFormAfterAClick) {
    ZordWindow& z = openDepartments();
    typeName(z, 1, "计算机系");
    buttonOf(z, "cb_2")->click();
    typeName(z, 2, "物理系");
    buttonOf(z, "cb_2")->click();  // left empty: not written
    buttonOf(z, "cb_3")->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"保存成功"});
    // Two of the three rows are written. They are compared in the order storedDepartments returns
    // them, which is not the order of typing.
    EXPECT_EQ(storedDepartments(), (std::vector<Text>{"物理系", "计算机系"}));

    EntryForm* form = window->entryForm();
    // Saving alone does not refresh the form: its list stays empty until the next click on it.
    EXPECT_TRUE(form->departments().isEmpty());
    QTest::mouseClick(form->field(col::kAddress), Qt::LeftButton);
    EXPECT_EQ(form->departments().size(), 2);
    EXPECT_TRUE(form->departments().contains(QStringLiteral("物理系")));

    // A click on a label of the form reads them as well.
    typeName(z, 3, "外语系");
    // Row 3 is the one left empty at the first save; now that it has a name, it is written as the
    // third department.
    buttonOf(z, "cb_3")->click();
    QTest::mouseClick(form->label(col::kName), Qt::LeftButton);
    EXPECT_EQ(form->departments().size(), 3);
}

TEST_F(ZordTest, DeleteTakesTheChosenRowThenTheOneAbove) {
    storeDepartments({"一系", "二系", "三系", "四系"});
    ZordWindow& z = openDepartments();
    ASSERT_EQ(shown(z).size(), 5u);
    // The expectations below index this snapshot, so the test does not depend on how the view
    // sorts the names.
    const std::vector<std::string> before = shown(z);
    z.chooseRow(3);
    EXPECT_TRUE(z.isRowSelected(3));
    buttonOf(z, "cb_8")->click();
    // The highlight moves to the row the next deletion takes.
    EXPECT_TRUE(z.isRowSelected(2));
    // Row 3 now holds the former fourth department, which must not look chosen.
    EXPECT_FALSE(z.isRowSelected(3));
    buttonOf(z, "cb_8")->click();
    EXPECT_TRUE(z.isRowSelected(1));
    EXPECT_EQ(texts(), (std::vector<std::string>{"删除成功", "删除成功"}));
    // Deleting row 3 and then row 2 of four leaves the first, the fourth and the empty row.
    EXPECT_EQ(shown(z), (std::vector<std::string>{before[0], before[3], "<null>"}));
    EXPECT_EQ(storedDepartments().size(), 2u);
    // After deleting the first row nothing is chosen.
    z.chooseRow(1);
    buttonOf(z, "cb_8")->click();
    EXPECT_EQ(z.chosenRow(), 0);
    // With chosenRow at 0 the button does nothing: still three messages and one stored department.
    buttonOf(z, "cb_8")->click();
    EXPECT_EQ(texts().size(), 3u);
    EXPECT_EQ(storedDepartments().size(), 1u);
}

// Deletion saves the whole view: 新系 is stored although cb_3 is never pressed.
TEST_F(ZordTest, DeleteAlsoWritesANameTypedMeanwhile) {
    storeDepartments({"一系"});
    ZordWindow& z = openDepartments();
    typeName(z, 2, "新系");
    z.chooseRow(1);
    buttonOf(z, "cb_8")->click();
    EXPECT_EQ(storedDepartments(), std::vector<Text>{"新系"});
}

TEST_F(ZordTest, ADoubleClickOutsideTheRowsChoosesNone) {
    storeDepartments({"一系", "二系"});
    ZordWindow& z = openDepartments();
    QTableView* t = z.table();
    // The point lies 3 pixels above the bottom of the viewport, below the two departments and the
    // empty row.
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, QPoint(5, t->viewport()->height() - 3));
    EXPECT_EQ(z.chosenRow(), 0);
    // With no row chosen, isRowSelected answers true for all three rows, so only chosenRow tells
    // that nothing is chosen.
    for (long r = 1; r <= 3; ++r) EXPECT_TRUE(z.isRowSelected(r));
    buttonOf(z, "cb_8")->click();
    EXPECT_TRUE(op.shown().empty());
}

TEST_F(ZordTest, AFailedSaveKeepsTheRowsPending) {
    storeDepartments({"数学系"});
    ZordWindow& z = openDepartments();
    // Repeats the stored name, so the insert breaks the table's uniqueness rule.
    typeName(z, 2, "数学系");
    buttonOf(z, "cb_3")->click();
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_TRUE(texts()[0].starts_with("保存失败\n")) << texts()[0];
    // The database's own words behind the message, to unfold.
    ASSERT_EQ(op.details().size(), 1u);
    EXPECT_NE(op.details()[0].find("UNIQUE"), std::string::npos) << op.details()[0];
    // Buffer row 1 is the window's row 2. It must stay NewModified, or the corrected name would
    // not be inserted by the next save.
    EXPECT_EQ(z.departmentView().rows().state(1), RowState::NewModified);
    typeName(z, 2, "化学系");
    buttonOf(z, "cb_3")->click();
    EXPECT_EQ(texts().back(), "保存成功");
    EXPECT_EQ(storedDepartments(), (std::vector<Text>{"化学系", "数学系"}));
}

TEST_F(ZordTest, SaveTakesTheNameStillBeingTyped) {
    ZordWindow& z = openDepartments();
    QTableView* t = z.table();
    const QModelIndex first = t->model()->index(0, 0);
    t->setCurrentIndex(first);
    t->edit(first);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // The focus widget may be missing or another widget when the window is not active, so the
    // editor is also looked for among the table's children.
    if (!editor) editor = t->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("外语系"));
    // click() moves no focus, so nothing else commits the open editor; the save itself has to take
    // its text.
    buttonOf(z, "cb_3")->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"保存成功"});
    EXPECT_EQ(storedDepartments(), std::vector<Text>{"外语系"});
}

TEST_F(ZordTest, ClosingTheMainWindowLeavesTheDepartmentWindowOpen) {
    ZordWindow& z = openDepartments();
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(z.isVisible());
    // The main window no longer closes it, so the test does.
    z.close();
}

}  // namespace
}  // namespace zor::test
