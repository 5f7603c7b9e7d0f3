// F1 in a window shows the about box with the build's version, wherever the
// focus is in that window.
#include "ui/about_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "app/version.h"
#include "support/scripted_operator.h"

namespace zor {
namespace {

TEST(AboutBox, F1ShowsTheVersion) {
    ScriptedOperator op;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    layout->addWidget(field);
    addAboutShortcut(window, op);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();

    QTest::keyClick(field, Qt::Key_F1);
    ASSERT_EQ(op.shown().size(), 1u);
    EXPECT_EQ(op.shown()[0].title, "关于 zor");
    EXPECT_NE(op.shown()[0].text.find("zor " + std::string(kVersion)), std::string::npos)
        << op.shown()[0].text;
    EXPECT_TRUE(field->text().isEmpty());
}

}  // namespace
}  // namespace zor
