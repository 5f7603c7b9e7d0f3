// "插入", "清屏", "查询全部", "数据校验" and "保存" on the real window: the
// required-field check, the one-transaction save and the tab order after "清屏".
#include "zorl_fixture.h"

namespace zor::test {
namespace {

// The window opens with one row already, so a single insert makes two. rows() counts from 0 while
// chosenRow(), the form and the list count from 1: the new row is index 1 in rows() and row 2 for
// the other three.
TEST_F(ZorlTest, InsertAddsARowWithTheDefaultsAndShowsIt) {
    writeFile("tavikon.INI", "[configer]\nxi=计算机系\nnianji=2023\n");
    ZorlWindow& w = openWindow();
    button("cb_2")->click();
    ASSERT_EQ(rows().rowCount(), 2u);
    EXPECT_EQ(w.chosenRow(), 2);
    EXPECT_EQ(rows().get(1, col::kDepartment), TextView("计算机系"));
    EXPECT_EQ(rows().get(1, col::kGrade), TextView("2023"));
    // The INI text has no entry for this column, so "0" is the program's own default rather than a
    // configured one.
    EXPECT_EQ(rows().get(1, col::kLowIncome), TextView("0"));
    EXPECT_EQ(w.entryForm()->currentRow(), 2);
    EXPECT_EQ(w.studentList()->currentRow(), 2);
}

TEST_F(ZorlTest, ClearLeavesOneDefaultRowAndPutsTheIdentityNumberFirst) {
    writeFile("tavikon.INI", "[configer]\nxi=计算机系\nnianji=2023\n");
    ZorlWindow& w = openWindow();
    button("cb_2")->click();
    w.errorView().rows().appendRows({student("x", "y", "z", kId1)});
    w.enableSaveAfterCheck();
    op.setNextAnswer(true);  // the erroneous row goes
    button("cb_6")->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"有 1 行尚未保存，是否放弃？"});
    ASSERT_EQ(rows().rowCount(), 1u);
    EXPECT_EQ(w.errorView().rows().rowCount(), 0u);
    EXPECT_EQ(rows().get(0, col::kDepartment), TextView("计算机系"));
    EXPECT_EQ(w.studentList()->model()->index(0, col::kLowIncome).data().toString(),
              QStringLiteral("否"));
    EXPECT_FALSE(button("cb_3")->isEnabled());
    const std::vector<int> order{
        col::kPeopleId, col::kDepartment, col::kName,       col::kGrade,
        col::kSex,      col::kBirthDate,  col::kEnrolMonth, col::kGraduationMonth,
        col::kAddress,  col::kResidence,  col::kLowIncome,  col::kYearsPaid};
    EXPECT_EQ(w.entryForm()->tabOrder(), order);
    // The Tab key follows it.
    EntryForm* form = w.entryForm();
    QWidget* id = form->field(col::kPeopleId);
    EXPECT_EQ(id->nextInFocusChain(), form->field(col::kDepartment));
}

TEST_F(ZorlTest, TheFormOpensInTheOrderOfItsTabPositions) {
    ZorlWindow& w = openWindow();
    // The expected order is the column indexes themselves, 0, 1, 2 and so on up to kStudentCount -
    // 1, unlike the order after "清屏", which starts with the identity number.
    std::vector<int> order(col::kStudentCount);
    std::iota(order.begin(), order.end(), 0);
    EXPECT_EQ(w.entryForm()->tabOrder(), order);
}

TEST_F(ZorlTest, SaveStaysDisabledUntilTheBatchCheck) {
    ZorlWindow& w = openWindow();
    fill(0, student("计算机系", "2023", "张三", kId1));
    EXPECT_FALSE(button("cb_3")->isEnabled());
    button("cb_3")->click();  // a disabled button does nothing
    EXPECT_TRUE(op.shown().empty());
    button("cb_14")->click();
    // texts() holds the messages shown since the window opened, so a single entry also proves that
    // the earlier click on the disabled save said nothing.
    EXPECT_EQ(texts(), std::vector<std::string>{"数据校验完毕!"});
    EXPECT_TRUE(button("cb_3")->isEnabled());
    EXPECT_EQ(w.findChild<QGroupBox*>("gb_2")->title(), QStringLiteral("正确学生信息"));
}

TEST_F(ZorlTest, SaveNamesTheFirstEmptyRequiredColumn) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        const char* message;
    };
    Row noId = student("计算机系", "2023", "张三", "");
    noId[col::kPeopleId] = std::nullopt;
    Row optionalEmpty = student("计算机系", "2023", "李四", kId2);
    optionalEmpty[col::kSex] = std::nullopt;
    optionalEmpty[col::kEnrolMonth] = "";
    Row spacesName = student("计算机系", "2023", "   ", kId3);
    Row noBirth = student("计算机系", "2023", "王五", kId4);
    noBirth[col::kBirthDate] = std::nullopt;
    Row noYears = student("计算机系", "2023", "赵六", kId1);
    noYears[col::kYearsPaid] = std::nullopt;
    const std::vector<Case> cases{
        {"identity number", {noId}, "第 1 行：字段<身份证号:>，不可为空，请重新录入。"},
        {"only spaces", {spacesName}, "第 1 行：字段<姓名:>，不可为空，请重新录入。"},
        {"birth date",
         {optionalEmpty, noBirth},
         "第 2 行：字段<出生日期:>，不可为空，请重新录入。"},
        // The later column of the earlier row loses to the earlier column of the later row.
        {"column order first",
         {noYears, noBirth},
         "第 2 行：字段<出生日期:>，不可为空，请重新录入。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openWindow();
        rows().reset();
        rows().appendRows(c.rows);
        window->enableSaveAfterCheck();
        op.clear();
        button("cb_3")->click();
        EXPECT_EQ(texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(button("cb_3")->isEnabled());
        EXPECT_TRUE(storedColumn("身份证号").empty());
        window.reset();
    }
}

TEST_F(ZorlTest, SaveStoresTheRowsAndTheirYearsPaidThenListAllBringsThemBack) {
    ZorlWindow& w = openWindow();
    fill(0, student("计算机系", "2023", "张三", kId1, "4"));
    button("cb_2")->click();
    fill(1, student("数学系", "2022", "李四", kId2, "2"));
    button("cb_14")->click();
    button("cb_3")->click();
    EXPECT_EQ(texts(), (std::vector<std::string>{"数据校验完毕!", "保存成功"}));
    // A successful save uses up the check: the next save needs "数据校验" again, as the second half of
    // this test does.
    EXPECT_FALSE(button("cb_3")->isEnabled());
    EXPECT_EQ(storedColumn("姓名"), (std::vector<Text>{"张三", "李四"}));
    EXPECT_EQ(storedColumn("缴费年限"), (std::vector<Text>{"4", "2"}));
    // Saved rows become Unchanged, so they no longer count as pending. A failed save leaves them
    // NewModified instead.
    EXPECT_EQ(states(), (std::vector{RowState::Unchanged, RowState::Unchanged}));
    EXPECT_EQ(w.studentList()->model()->headerData(0, Qt::Vertical).toString(), "1");

    button("cb_6")->click();
    button("cb_1")->click();
    EXPECT_EQ(w.saveMode(), "2");
    ASSERT_EQ(rows().rowCount(), 2u);
    // d_3's order: 系, then 年级, then 姓名, as a dictionary orders them.
    EXPECT_EQ(rows().get(0, col::kDepartment), TextView("计算机系"));
    EXPECT_EQ(states(), (std::vector{RowState::Unchanged, RowState::Unchanged}));

    // A change to a listed student is written by the next checked save.
    rows().set(0, col::kAddress, "郑州市大学路2号");
    // The row header shows the state: a bare number for an unchanged row, and "!" after it once a
    // listed student has been edited.
    EXPECT_EQ(w.studentList()->model()->headerData(0, Qt::Vertical).toString(), "1 !");
    button("cb_14")->click();
    button("cb_3")->click();
    // The first value is the edit made above. The second was never set here: it is the address
    // student() gives by default, so the other student was left alone.
    EXPECT_EQ(storedColumn("家庭住址"), (std::vector<Text>{"郑州市大学路2号", "郑州市金水路1号"}));
}

TEST_F(ZorlTest, CheckThenSaveOfListedStudentsDeletesTheMovedOnesAndStoresTheNormalised) {
    // 欧阳 was stored with the 15-character form of kId3.
    store({student("计算机系", "2023", "张三", kId1), student("计算机系", "2023", "王五", "12345"),
           student("数学系", "2022", "欧阳", "410105991111003")});
    ZorlWindow& w = openWindow();
    button("cb_1")->click();
    ASSERT_EQ(rows().rowCount(), 3u);
    button("cb_14")->click();
    ASSERT_EQ(w.errorView().rows().rowCount(), 1u);
    EXPECT_EQ(w.errorView().rows().get(0, col::kName), TextView("王五"));
    EXPECT_EQ(w.errorList()->model()->index(0, 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("长度错误"));
    // 王五 came from 表1, so moving him to the error list leaves a pending deletion behind in the
    // student list. The save carries it out; until then he is still stored.
    EXPECT_EQ(rows().deletedCount(), 1u);
    button("cb_3")->click();
    EXPECT_EQ(texts(), (std::vector<std::string>{"数据校验完毕!", "保存成功"}));
    // In the order of the numbers.
    EXPECT_EQ(storedColumn("姓名"), (std::vector<Text>{"欧阳", "张三"}));
    // The 15-character number has become kId3 and there are still just two students, so the save
    // replaced the old number instead of adding a second 欧阳.
    EXPECT_EQ(storedColumn("身份证号"), (std::vector<Text>{kId3, kId1}));
    EXPECT_EQ(storedColumn("性别"), (std::vector<Text>{"1", "1"}));
    EXPECT_EQ(rows().deletedCount(), 0u);
    // The save deletes 王五 from 表1 but leaves him in the error list, where his data can still be
    // corrected or exported.
    EXPECT_EQ(w.errorView().rows().rowCount(), 1u);
}

// With every stored student in hand, the check asks the file only about the
// new row: the number a listed student gave up is still stored until the save.
TEST_F(ZorlTest, CheckOfListedStudentsSetsApartANewRowWithAStoredNumber) {
    store({student("计算机系", "2023", "张三", kId1), student("计算机系", "2023", "李四", kId2),
           student("计算机系", "2023", "王五", kId3)});
    ZorlWindow& w = openWindow();
    button("cb_1")->click();
    ASSERT_EQ(rows().rowCount(), 3u);
    // The listing is sorted, so the position of 王五 is looked up by name instead of assumed from
    // the order of store().
    std::size_t wangWu = 0;
    while (wangWu < 3 && rows().get(wangWu, col::kName) != TextView("王五")) ++wangWu;
    ASSERT_LT(wangWu, 3u);
    // 王五 gives up kId3 for kId4, and the new row below takes kId3. Within the list the numbers are
    // now unique, so the clash can come only from what is still stored.
    rows().set(wangWu, col::kPeopleId, kId4);
    button("cb_2")->click();
    fill(3, student("计算机系", "2023", "赵六", kId3));
    button("cb_14")->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"数据校验完毕!"});
    ASSERT_EQ(w.errorView().rows().rowCount(), 1u);
    EXPECT_EQ(w.errorView().rows().get(0, col::kName), TextView("赵六"));
    EXPECT_EQ(w.errorList()->model()->index(0, 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("身份证号已存在"));
    EXPECT_EQ(rows().rowCount(), 3u);
    // The row set apart was never stored, so it leaves no pending deletion, unlike a listed
    // student moved by the check.
    EXPECT_EQ(rows().deletedCount(), 0u);
    button("cb_3")->click();
    EXPECT_EQ(op.shown().back().text, "保存成功");
    EXPECT_EQ(storedColumn("身份证号"), (std::vector<Text>{kId1, kId2, kId4}));
}

TEST_F(ZorlTest, SaveWithNoRowsSucceeds) {
    openWindow();
    rows().reset();
    // With no rows there is no required column to complain about and nothing to write, yet the
    // save still reports success and disables its button.
    window->enableSaveAfterCheck();
    button("cb_3")->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"保存成功"});
    EXPECT_FALSE(button("cb_3")->isEnabled());
}

TEST_F(ZorlTest, AFailedSaveStoresNothingAndKeepsEveryRowPending) {
    store({student("计算机系", "2023", "张三", kId1, "1")});
    ZorlWindow& w = openWindow();
    // This row is valid and comes first, so its insert would succeed alone. It must vanish with
    // the failed second row for the save to count as one transaction.
    fill(0, student("计算机系", "2023", "李四", kId2, "5"));
    button("cb_2")->click();
    // The same number as the stored student: the insert breaks the key.
    fill(1, student("计算机系", "2023", "张三", kId1, "6"));
    w.enableSaveAfterCheck();  // as the check would; it would have set the row apart
    button("cb_3")->click();
    ASSERT_EQ(op.shown().size(), 1u);
    const std::string& message = op.shown()[0].text;
    // The message counts rows from 1: the clash is at index 1 in rows(), reported as row 2.
    EXPECT_EQ(message,
              std::string("保存失败\n身份证号 ") + kId1 + " 已由其他操作员保存（第 2 行）");
    // The driver's own words are the message's details.
    EXPECT_NE(op.details()[0].find("UNIQUE constraint failed"), std::string::npos)
        << op.details()[0];
    EXPECT_EQ(storedColumn("姓名"), std::vector<Text>{"张三"});
    // The stored years stay "1", not the "6" of the rejected row, so the existing student was not
    // overwritten either.
    EXPECT_EQ(storedColumn("缴费年限"), std::vector<Text>{"1"});
    EXPECT_EQ(states(), (std::vector{RowState::NewModified, RowState::NewModified}));

    // Corrected, checked and saved again.
    rows().set(1, col::kPeopleId, kId3);
    button("cb_14")->click();
    button("cb_3")->click();
    EXPECT_EQ(op.shown().back().text, "保存成功");
    // The result comes in number order: kId3 and kId1 sort before kId2, so both students named 张三
    // precede 李四.
    EXPECT_EQ(storedColumn("姓名"), (std::vector<Text>{"张三", "张三", "李四"}));
}

TEST_F(ZorlTest, TypedEntryIsCheckedAndTakenBySave) {
    ZorlWindow& w = openWindow();
    w.show();
    QApplication::setActiveWindow(&w);
    // Focus changes and key events reach the fields as they would for an operator only once the
    // window is active, so the test waits for that before typing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EntryForm* form = w.entryForm();
    auto typeInto = [&](int column, const QString& text) {
        QWidget* f = form->field(column);
        f->setFocus();
        // Selecting the old text makes the typed text replace it. For a field that is not a line
        // edit the cast gives null and this step is skipped.
        if (auto* e = qobject_cast<QLineEdit*>(f)) e->selectAll();
        typeText(f, text);
        QTest::keyClick(f, Qt::Key_Return);  // Enter takes the text and moves on
    };
    auto* xi = qobject_cast<QComboBox*>(form->field(col::kDepartment));
    xi->setFocus();
    typeText(xi->lineEdit(), QStringLiteral("计算机系"));
    QTest::keyClick(xi->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form->field(col::kGrade));
    typeInto(col::kGrade, "2023");
    typeInto(col::kName, QStringLiteral("张三"));
    // A valid number fills 性别 and 出生日期.
    typeInto(col::kPeopleId, kId2);
    // An 18-character identity number holds the birth date in characters 7 to 14 and the sex in
    // the 17th, even for a woman, hence "2" and 2001-02-03.
    EXPECT_EQ(rows().get(0, col::kSex), TextView("2"));
    EXPECT_EQ(rows().get(0, col::kBirthDate), TextView("2001-02-03"));
    EXPECT_EQ(qobject_cast<QComboBox*>(form->field(col::kSex))->currentText(),
              QStringLiteral("女"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(form->field(col::kBirthDate))->text(), "2001-02-03");
    typeInto(col::kGraduationMonth, "202707");
    typeInto(col::kAddress, QStringLiteral("郑州市"));
    auto* hukou = qobject_cast<QComboBox*>(form->field(col::kResidence));
    hukou->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user, so
    // the test emits it to have the value taken.
    emit hukou->activated(1);
    EXPECT_EQ(rows().get(0, col::kResidence), TextView("1"));
    // 缴费年限 typed but not left: the save takes it before its check.
    auto* years = qobject_cast<QComboBox*>(form->field(col::kYearsPaid));
    years->setFocus();
    // No activated() follows this time, so the choice stays in the field while the row still holds
    // null. Index 2 is the entry that ends up stored as "3".
    years->setCurrentIndex(2);
    EXPECT_TRUE(form->hasUnacceptedText());
    EXPECT_EQ(rows().get(0, col::kYearsPaid), TextView{});
    w.enableSaveAfterCheck();
    button("cb_3")->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"保存成功"});
    EXPECT_EQ(storedColumn("缴费年限"), std::vector<Text>{"3"});
    EXPECT_EQ(storedColumn("系"), std::vector<Text>{"计算机系"});
}

TEST_F(ZorlTest, EntryChecksWarnWhenAFieldIsLeft) {
    ZorlWindow& w = openWindow();
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QWidget* name = w.entryForm()->field(col::kName);
    name->setFocus();
    typeText(name, QStringLiteral("张三."));
    w.entryForm()->field(col::kAddress)->setFocus();
    EXPECT_EQ(texts(), std::vector<std::string>{"输入非法字符"});
    // The name stays as typed.
    EXPECT_EQ(rows().get(0, col::kName), TextView("张三."));

    // A date that is no day is refused with a message and not stored.
    auto* birth = qobject_cast<QLineEdit*>(w.entryForm()->field(col::kBirthDate));
    birth->setFocus();
    // Typing starts at the first position because the field supplies the dashes itself: the eight
    // digits 20011345 become 2001-13-45.
    birth->setCursorPosition(0);
    QTest::keyClicks(birth, "20011345");
    EXPECT_EQ(birth->text(), "2001-13-45");
    QTest::keyClick(birth, Qt::Key_Return);
    EXPECT_EQ(op.shown().back().text, "出生日期录入错误，请按 yyyy-mm-dd 输入有效日期");
    EXPECT_EQ(rows().get(0, col::kBirthDate), TextView{});
    // The refused date also keeps the focus, although Enter would otherwise move on to the next
    // field.
    EXPECT_EQ(QApplication::focusWidget(), birth);
}

// A command's key does what its click does: the text being typed is taken
// (and checked) first, and a refused text keeps the command from running.
TEST_F(ZorlTest, CommandKeysTakeTheTextBeingTyped) {
    ZorlWindow& w = openWindow();
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EntryForm* form = w.entryForm();
    QWidget* name = form->field(col::kName);
    name->setFocus();
    typeText(name, QStringLiteral("张三"));
    QTest::keyClick(name, Qt::Key_I, Qt::AltModifier);  // "插入"
    ASSERT_EQ(rows().rowCount(), 2u);
    EXPECT_EQ(rows().get(0, col::kName), TextView("张三"));
    // (the rest of the first row, which "数据校验" would otherwise set aside)
    fill(0, student("计算机系", "2023", "张三", kId1));

    // A number typed into the new row is what "数据校验" checks.
    QWidget* id = form->field(col::kPeopleId);
    id->setFocus();
    typeText(id, QStringLiteral("12345"));
    QTest::keyClick(id, Qt::Key_V, Qt::AltModifier);
    EXPECT_EQ(texts(), (std::vector<std::string>{"长度错误", "数据校验完毕!"}));
    EXPECT_EQ(rows().rowCount(), 1u);
    ASSERT_EQ(w.errorView().rows().rowCount(), 1u);
    EXPECT_EQ(w.errorView().rows().get(0, col::kPeopleId), TextView("12345"));

    // A date that is no day: its message once, and no save.
    op.clear();
    auto* birth = qobject_cast<QLineEdit*>(form->field(col::kBirthDate));
    birth->setFocus();
    birth->setCursorPosition(0);
    QTest::keyClicks(birth, "20011345");
    QTest::keyClick(birth, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(texts(), std::vector<std::string>{"出生日期录入错误，请按 yyyy-mm-dd 输入有效日期"});
    EXPECT_TRUE(button("cb_3")->isEnabled());
}

}  // namespace
}  // namespace zor::test
