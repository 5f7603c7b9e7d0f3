// Windows end cleanly: the department window closed while the main window
// goes on, and both ended as the program ends. Their widgets watch the rows
// the windows hold; an end in the wrong order reaches freed rows (which the
// AddressSanitizer build reports).
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include "ui/zord_window.h"
#include "zorl_fixture.h"

namespace zor::test {
namespace {

class WindowLifetimeTest : public ZorlTest {
  protected:
    ZordWindow* openDepartments() {
        button("cb_13")->click();
        return window->departmentWindow();
    }
    // What a close of zord leaves to the event loop: its deletion.
    static void runDeferredDeletes() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void typeDepartment(ZordWindow& z, const char* name) {
        QAbstractItemModel* m = z.table()->model();
        ASSERT_TRUE(m->setData(m->index(m->rowCount() - 1, 0), QString::fromUtf8(name)));
    }
};

TEST_F(WindowLifetimeTest, TheDepartmentWindowClosedMidSessionThenBothEnd) {
    openWindow().show();
    QPointer<ZordWindow> first = openDepartments();
    ASSERT_TRUE(first);
    typeDepartment(*first, "计算机系");
    buttonOf(*first, "cb_3")->click();
    first->close();
    runDeferredDeletes();
    EXPECT_FALSE(first);
    EXPECT_EQ(window->departmentWindow(), nullptr);

    // The main window goes on and opens a new department window.
    QTest::mouseClick(window->entryForm()->field(col::kAddress), Qt::LeftButton);
    EXPECT_EQ(window->entryForm()->departments(), QStringList{QStringLiteral("计算机系")});
    button("cb_2")->click();
    QPointer<ZordWindow> second = openDepartments();
    ASSERT_TRUE(second);
    EXPECT_NE(second.data(), first.data());
    typeDepartment(*second, "数学系");

    // The program ends with both open, a name typed into the entry form and
    // not yet left: nothing is checked or said on the way out.
    QWidget* name = window->entryForm()->field(col::kName);
    window->activateWindow();
    name->setFocus();
    typeText(name, QStringLiteral("张三"));
    op.clear();
    window.reset();
    EXPECT_FALSE(second);
    EXPECT_TRUE(op.shown().empty());
}

TEST_F(WindowLifetimeTest, EachWindowEndsAloneWithRowsInHand) {
    struct Case {
        const char* name;
        bool listStudents;
        bool closeZordFirst;
    };
    store({student("计算机系", "2023", "张三", kId1), student("数学系", "2022", "李四", kId2)});
    storeDepartments({"计算机系", "数学系"});
    for (const Case& c : {Case{"empty rows, zord left open", false, false},
                          Case{"listed rows, zord closed first", true, true}}) {
        SCOPED_TRACE(c.name);
        openWindow().show();
        if (c.listStudents) button("cb_1")->click();
        button("cb_14")->click();  // fills the erroneous list's view as well
        QPointer<ZordWindow> zord = openDepartments();
        ASSERT_TRUE(zord);
        if (c.closeZordFirst) {
            zord->close();
            runDeferredDeletes();
        }
        window.reset();
        EXPECT_FALSE(zord);
    }
}

}  // namespace
}  // namespace zor::test
