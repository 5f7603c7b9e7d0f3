// The query by one criterion, choosing a row by double-click, "删除" and
// "全部删除" on the real window over a real zor.mdb.
#include <functional>

#include "support/file_access.h"
#include "zorl_fixture.h"

namespace zor::test {
namespace {

class ZorlQueryTest : public ZorlTest {
  protected:
    // The students are stored before the window opens. The window does not list them by itself, so
    // a test must query or click 查询全部 before it has them as rows in hand.
    void SetUp() override {
        ZorlTest::SetUp();
        store({student("计算机系", "2023", "王五", kId1), student("计算机系", "2022", "张三", kId2),
               student("数学系", "2023", "李四", kId3)});
        openWindow();
    }
    // A negative index leaves the drop-down as it is and does not clear an earlier choice. Asking
    // with nothing chosen therefore works only before the first call that picks a criterion.
    void queryFor(int shownIndex, const QString& text) {
        auto* ddlb = window->findChild<QComboBox*>("ddlb_1");
        if (shownIndex >= 0) ddlb->setCurrentIndex(shownIndex);
        window->findChild<QLineEdit*>("sle_2")->setText(text);
        button("cb_7")->click();
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        // A null name comes out as "<null>", so a comparison of names can tell it from an empty
        // one.
        for (std::size_t r = 0; r < rows().rowCount(); ++r)
            out.emplace_back(rows().get(r, col::kName).value_or("<null>"));
        return out;
    }
};

// The sorting is by reading (nián, shēn, xì, xìng). The other tests rely on these positions when
// they pass 0 to 3 to queryFor. Position -1 means that nothing is chosen at the start.
TEST_F(ZorlQueryTest, TheCriteriaAreShownSorted) {
    auto* ddlb = window->findChild<QComboBox*>("ddlb_1");
    QStringList items;
    for (int i = 0; i < ddlb->count(); ++i) items << ddlb->itemText(i);
    EXPECT_EQ(items, (QStringList{"年级", "身份证号", "系", "姓名"}));
    EXPECT_EQ(ddlb->currentIndex(), -1);
}

TEST_F(ZorlQueryTest, EachCriterionFindsItsStudentsSortedByName) {
    struct Case {
        const char* name;
        int shown;  // position in the drop-down as shown, -1 = nothing chosen
        QString text;
        std::vector<std::string> found;
    };
    // The order of the cases matters: the one with -1 must come first, while the drop-down is
    // still untouched. The fixture's data keeps the results apart: grade 2023 finds two students
    // of different departments, and 计算机系 finds two of different grades.
    const std::vector<Case> cases{
        {"nothing chosen compares the grade", -1, "2023", {"李四", "王五"}},
        {"grade", 0, "2022", {"张三"}},
        {"identity number, spaces around", 1, QString("  ") + kId3 + "  ", {"李四"}},
        {"department, by name not grade", 2, QStringLiteral("计算机系"), {"王五", "张三"}},
        {"name", 3, QStringLiteral("张三"), {"张三"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        queryFor(c.shown, c.text);
        EXPECT_TRUE(op.shown().empty()) << op.shown().front().text;
        EXPECT_EQ(names(), c.found);
        EXPECT_EQ(window->saveMode(), "1");
        // Found students are stored rows, not new copies.
        for (RowState s : states()) EXPECT_EQ(s, RowState::Unchanged);
    }
    // The criterion's number is not the position shown: the last case chose position 3, and the
    // window reports 4.
    EXPECT_EQ(window->criterion(), 4);
}

// As a Chinese dictionary lists them, by reading, not by the bytes of the text.
TEST_F(ZorlQueryTest, ListAllComesInDictionaryOrder) {
    // This row is stored after the window was opened, so finding it shows that the click reads the
    // table anew.
    store({student("外国语学院", "2023", "欧阳明月", kId4)});
    button("cb_1")->click();
    std::vector<std::string> departments;
    for (std::size_t r = 0; r < rows().rowCount(); ++r)
        departments.emplace_back(*rows().get(r, col::kDepartment));
    // 计 (jì), 数 (shù), 外 (wài); 2022 before 2023 within 计算机系, then 王 (wáng).
    EXPECT_EQ(departments,
              (std::vector<std::string>{"计算机系", "计算机系", "数学系", "外国语学院"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"张三", "王五", "李四", "欧阳明月"}));
    // The list shows the rows in that order.
    EXPECT_EQ(window->studentList()->model()->index(3, col::kName).data().toString(),
              QStringLiteral("欧阳明月"));
}

// The click on cb_2 adds a second row to the one the window opened with. Those two rows must still
// be there after both queries.
TEST_F(ZorlQueryTest, ABlankOrFruitlessQueryLeavesTheRows) {
    button("cb_2")->click();
    queryFor(3, "   ");
    EXPECT_EQ(texts(), std::vector<std::string>{"请输入查询条件"});
    // A text of spaces counts as no condition, so the query stops before the save mode is set. The
    // fruitless query further down does set it to "1", although the rows stay.
    EXPECT_EQ(window->saveMode(), "");
    queryFor(3, QStringLiteral("无此人"));
    EXPECT_EQ(texts(), (std::vector<std::string>{"请输入查询条件", "未检索到数据"}));
    EXPECT_EQ(rows().rowCount(), 2u);
    EXPECT_EQ(window->saveMode(), "1");
}

// One save has to write two kinds of change: an update of the fetched 王五 and an insert of 赵六. The
// check (cb_14) comes before the save (cb_3), as the save waits for it.
TEST_F(ZorlQueryTest, AfterAQueryEditsInsertsAndDeletionsAreStored) {
    queryFor(2, QStringLiteral("计算机系"));
    // In the dictionary's order of names.
    ASSERT_EQ(names(), (std::vector<std::string>{"王五", "张三"}));
    rows().set(0, col::kName, "王五六");
    button("cb_2")->click();
    fill(2, student("物理系", "2024", "赵六", kId4));
    button("cb_14")->click();
    button("cb_3")->click();
    EXPECT_EQ(op.shown().back().text, "保存成功");
    EXPECT_EQ(storedColumn("姓名"), (std::vector<Text>{"李四", "王五六", "张三", "赵六"}));

    // Deleting a found student removes it from 表1.
    queryFor(3, QStringLiteral("张三"));
    // The query left 张三 as the only row in hand, and 全部删除 takes the rows in hand, not the whole
    // table: the other three stay stored.
    button("cb_12")->click();
    EXPECT_EQ(op.shown().back().text, "全部删除成功");
    EXPECT_EQ(storedColumn("姓名"), (std::vector<Text>{"李四", "王五六", "赵六"}));
}

TEST_F(ZorlQueryTest, DoubleClickChoosesARowAndDeleteTwiceTakesItThenTheOneAbove) {
    store({student("计算机系", "2024", "赵六", kId4)});
    window->show();
    button("cb_1")->click();
    ASSERT_EQ(names(), (std::vector<std::string>{"张三", "王五", "赵六", "李四"}));
    // Chosen rows count from 1, unlike the indexes of rows(), so 3 is 赵六. The first deletion takes
    // 赵六 and moves the choice to 2, 王五; the second takes 王五 and moves it to 1, 张三; the third
    // leaves 0, nothing chosen.
    doubleClickListRow(3);
    EXPECT_EQ(window->chosenRow(), 3);
    EXPECT_EQ(window->entryForm()->currentRow(), 3);
    EXPECT_TRUE(window->studentList()->isRowSelected(3));
    EXPECT_FALSE(window->studentList()->isRowSelected(2));
    // Each deletion highlights the row the next one takes, and only that row.
    auto highlighted = [&] {
        std::vector<long> out;
        for (long r = 1; r <= long(rows().rowCount()); ++r)
            if (window->studentList()->isRowSelected(r)) out.push_back(r);
        return out;
    };
    button("cb_8")->click();
    EXPECT_EQ(names(), (std::vector<std::string>{"张三", "王五", "李四"}));
    EXPECT_EQ(highlighted(), std::vector<long>{2});
    button("cb_8")->click();
    EXPECT_EQ(texts(), (std::vector<std::string>{"删除成功", "删除成功"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"张三", "李四"}));
    EXPECT_EQ(storedColumn("姓名"), (std::vector<Text>{"李四", "张三"}));
    EXPECT_EQ(window->chosenRow(), 1);
    EXPECT_EQ(highlighted(), std::vector<long>{1});
    // After the first row goes nothing is chosen, and nothing is highlighted.
    button("cb_8")->click();
    EXPECT_EQ(window->chosenRow(), 0);
    EXPECT_TRUE(highlighted().empty());
}

TEST_F(ZorlQueryTest, DoubleClickOutsideTheRowsHighlightsAllAndChoosesNone) {
    window->show();
    button("cb_1")->click();
    QTableView* t = window->studentList()->table();
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, QPoint(5, t->viewport()->height() - 3));
    EXPECT_EQ(window->chosenRow(), 0);
    for (long r = 1; r <= 3; ++r) EXPECT_TRUE(window->studentList()->isRowSelected(r));
    button("cb_8")->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"请先选择要删除的学生"});
    EXPECT_EQ(rows().rowCount(), 3u);
    // The erroneous list's double-click does nothing.
    QTableView* errors = window->errorList()->table();
    QTest::mouseDClick(errors->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(window->chosenRow(), 0);
}

TEST_F(ZorlQueryTest, DeleteWritesOnlyTheDeletion) {
    button("cb_1")->click();
    button("cb_2")->click();
    fill(3, student("物理系", "2024", "赵六", kId4));
    rows().set(0, col::kAddress, "改过的地址");
    // The choice counts from 1, so this is 王五, between the changed 张三 at index 0 and 李四 at index
    // 2. After the deletion the three states below belong to 张三, 李四 and the new 赵六.
    window->chooseRow(2);
    button("cb_8")->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"删除成功"});
    EXPECT_EQ(storedColumn("姓名"), (std::vector<Text>{"李四", "张三"}));
    // The inserted and the changed row wait for the checked save.
    EXPECT_EQ(states(),
              (std::vector{RowState::Changed, RowState::Unchanged, RowState::NewModified}));
    EXPECT_EQ(storedColumn("家庭住址"), (std::vector<Text>{"郑州市金水路1号", "郑州市金水路1号"}));
}

TEST_F(ZorlQueryTest, DeleteAllAfterListAllEmptiesTheTable) {
    button("cb_1")->click();
    button("cb_12")->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"全部删除成功"});
    EXPECT_EQ(rows().rowCount(), 0u);
    EXPECT_TRUE(storedColumn("姓名").empty());
    // No deletion is left pending either, so there is nothing more to save.
    EXPECT_FALSE(window->hasUnsavedRows());
}

// Rows that were never fetched have no stored counterpart, so removing them leaves the three
// stored students alone.
TEST_F(ZorlQueryTest, DeleteAllOfNewRowsStoresNothing) {
    button("cb_2")->click();
    fill(1, student("物理系", "2024", "赵六", kId4));
    button("cb_12")->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"全部删除成功"});
    EXPECT_EQ(storedColumn("姓名").size(), 3u);
}

TEST_F(ZorlQueryTest, AFailedDeleteKeepsThePendingDeletion) {
    button("cb_1")->click();
    window->chooseRow(1);
    // Another program holds a write lock on the database file meanwhile.
    Transaction other;
    // The same connection string gives a second connection to the same database, with a
    // transaction of its own.
    other.DBParm = db().DBParm;
    ASSERT_TRUE(other.connect()) << other.SQLErrText;
    ASSERT_TRUE(other.begin());
    // The insert stays uncommitted, which keeps the lock until the rollback. It goes into 表2, not
    // the table the deletion writes to, so it is the lock that stops the deletion and not a clash
    // of rows.
    ASSERT_GE(other.execute(R"(INSERT INTO "表2" ("系") VALUES ('锁'))"), 0) << other.SQLErrText;
    button("cb_8")->click();
    ASSERT_EQ(op.shown().size(), 1u);
    EXPECT_TRUE(op.shown()[0].text.starts_with("删除失败\n")) << op.shown()[0].text;
    // The row has left the list but stays among the deleted ones, so a later write can still carry
    // its deletion out.
    EXPECT_EQ(rows().deletedCount(), 1u);
    // The lock has to go before the next attempt, which would otherwise fail in the same way. That
    // attempt then writes the pending deletion together with those of the two rows still listed.
    other.rollback();
    other.disconnect();
    // The next attempt writes it.
    button("cb_12")->click();
    EXPECT_EQ(op.shown().back().text, "全部删除成功");
    EXPECT_TRUE(storedColumn("姓名").empty());
}

}  // namespace
}  // namespace zor::test

namespace zor::test {
namespace {

// A database another program holds locked after the window opened: the reads
// name the lock in words and keep the driver's as the details.
TEST_F(ZorlQueryTest, ReadsOfALockedDatabaseNameTheLock) {
    const ExclusiveLock lock(sandbox->dir() / "zor.mdb");
    ASSERT_TRUE(lock.held());
    const std::vector<std::pair<const char*, std::function<void()>>> reads = {
        {"读取学生信息失败", [&] { button("cb_1")->click(); }},
        {"未检索到数据", [&] { queryFor(3, QStringLiteral("张三")); }},
    };
    for (const auto& [words, read] : reads) {
        SCOPED_TRACE(words);
        op.clear();
        read();
        ASSERT_EQ(texts().size(), 1u);
        EXPECT_EQ(texts()[0],
                  std::string(words) + "\n数据库正被其他程序使用，暂时无法读取，请稍后重试。");
        ASSERT_EQ(op.details().size(), 1u);
        EXPECT_NE(op.details()[0].find("database is locked"), std::string::npos) << op.details()[0];
    }
}

}  // namespace
}  // namespace zor::test
