// Qt's own dialogs speak Chinese: the locale chosen from the environment, and
// the buttons of a message box and the texts of the file dialog once the
// translations are installed, as the window program does at its start.
#include "ui/qt_translations.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

#include "ui/qt_operator.h"

namespace zor {
namespace {

// Sets the locale variables for one case and puts back what was there.
class LocaleEnvironment {
  public:
    // A null pointer unsets the variable for the case, while "" leaves it set but empty. The table
    // below needs both, as they are different states of the environment.
    LocaleEnvironment(const char* all, const char* messages, const char* lang) {
        set("LC_ALL", all);
        set("LC_MESSAGES", messages);
        set("LANG", lang);
    }
    // qgetenv gives a null QByteArray for a variable that was not set and a non-null one for an
    // empty value. Testing isNull, not isEmpty, therefore puts an empty variable back as empty
    // instead of removing it.
    ~LocaleEnvironment() {
        for (const auto& [name, value] : saved_)
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
    }

  private:
    void set(const char* name, const char* value) {
        // The old value must be read before the lines below overwrite it, or the destructor would
        // restore the case's own value.
        saved_.emplace_back(name, qgetenv(name));
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    // Only the pointer to the name is kept, so a name must outlive the object; the string literals
    // passed by the constructor do.
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

TEST(DialogLocale, ComesFromTheEnvironmentWithChineseWhenNoneIsSet) {
    struct Case {
        const char *all, *messages, *lang;
        QLocale::Language expected;
    };
    // Each row tests one rule of precedence or spelling. In the fifth, LC_ALL=POSIX hides the
    // German LANG and itself names no language, so Chinese is expected. In the last, all three
    // name different languages and LC_ALL wins, giving English.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, QLocale::Chinese},
        {nullptr, nullptr, "", QLocale::Chinese},
        {nullptr, nullptr, "C", QLocale::Chinese},
        {nullptr, nullptr, "C.UTF-8", QLocale::Chinese},
        {"POSIX", nullptr, "de_DE.UTF-8", QLocale::Chinese},
        {nullptr, nullptr, "zh_CN.UTF-8", QLocale::Chinese},
        {nullptr, nullptr, "de_DE@euro", QLocale::German},
        {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", QLocale::French},
        {"en_US.UTF-8", "fr_FR.UTF-8", "zh_CN.UTF-8", QLocale::English},
    };
    for (const Case& c : cases) {
        // Unset variables are shown as "-", which also keeps a null pointer out of std::string.
        SCOPED_TRACE(std::string(c.all ? c.all : "-") + " " + (c.messages ? c.messages : "-") +
                     " " + (c.lang ? c.lang : "-"));
        // The object lives to the end of the loop body, so both calls of dialogLocale see this
        // case's variables and the next case starts from the restored ones.
        const LocaleEnvironment env(c.all, c.messages, c.lang);
        EXPECT_EQ(dialogLocale().language(), c.expected);
        if (c.expected == QLocale::Chinese) {
            EXPECT_EQ(dialogLocale().territory(), QLocale::China);
        }
    }
}

// Runs `act` on the dialog of type D once it is shown.
template <typename D>
void onDialog(std::function<void(D&)> act) {
    // Call this before the call that opens the dialog. That call blocks in the dialog's own event
    // loop, and the timer fires there. The action is copied into the timer's lambda because
    // onDialog has returned by then; what the action captures by reference must still be alive.
    QTimer::singleShot(0, qApp, [act] {
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
            act(*d);
            return;
        }
        ADD_FAILURE() << "no dialog";
        // A modal widget of another type is closed, so that the blocked call can return and the
        // test fails instead of hanging.
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
}

class ChineseDialogs : public ::testing::Test {
  protected:
    // Runs once, before the first test of the suite, so the tests below share one installation on
    // the application.
    static void SetUpTestSuite() {
        ASSERT_TRUE(installQtTranslations(*qApp, QLocale(QLocale::Chinese, QLocale::China)))
            << "qtbase_zh_CN.qm missing: install qt6-translations-l10n";
    }
};

TEST_F(ChineseDialogs, MessageBoxButtonsReadChinese) {
    QtOperator op;
    QStringList buttons;
    // The texts are copied out while the box is open; the checks wait until the blocking call has
    // returned.
    onDialog<QMessageBox>([&](QMessageBox& box) {
        for (QAbstractButton* b : box.buttons()) buttons << b->text();
        box.button(QMessageBox::No)->click();
    });
    EXPECT_FALSE(op.question("", "是否确认打印!"));
    ASSERT_EQ(buttons.size(), 2);
    // filter keeps the texts that contain the word, so a button may carry a shortcut letter beside
    // it. Exactly one match for each word also shows that the two buttons differ, without fixing
    // their order.
    EXPECT_EQ(buttons.filter(QStringLiteral("是")).size(), 1) << buttons.join('|').toStdString();
    EXPECT_EQ(buttons.filter(QStringLiteral("否")).size(), 1) << buttons.join('|').toStdString();

    QString ok;
    onDialog<QMessageBox>([&](QMessageBox& box) {
        ok = box.buttons().value(0)->text();
        box.accept();
    });
    op.message("", "保存成功");
    EXPECT_TRUE(ok.contains(QStringLiteral("确定"))) << ok.toStdString();
}

TEST_F(ChineseDialogs, TheFileDialogIsQtsOwnAndReadsChinese) {
    QtOperator op;
    // Starts as true so that the check below cannot pass unless the action has run and found Qt's
    // own dialog.
    bool native = true;
    QStringList texts;
    onDialog<QFileDialog>([&](QFileDialog& dialog) {
        native = dialog.testOption(QFileDialog::DontUseNativeDialog) == false;
        for (const QLabel* l : dialog.findChildren<QLabel*>()) texts << l->text();
        for (const QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) texts << b->text();
        // Rejecting is the user's cancel, which saveFileName reports as nullopt.
        dialog.reject();
    });
    EXPECT_EQ(op.saveFileName("保存文件", "Microsoft Office Excel 工作薄(*.xlsx)", "xlsx"),
              std::nullopt);
    EXPECT_FALSE(native);
    // The separator keeps the end of one text and the start of the next from forming a match
    // together.
    const QString all = texts.join('|');
    for (const char* chinese : {"查找范围", "文件名称", "文件类型", "保存", "取消"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(chinese)))
            << chinese << " in " << all.toStdString();
    // Finding the Chinese words does not rule out an English button beside them, so the English
    // word is looked for as well.
    EXPECT_FALSE(all.contains(QStringLiteral("Cancel"))) << all.toStdString();

    onDialog<QFileDialog>([&](QFileDialog& dialog) {
        native = dialog.testOption(QFileDialog::DontUseNativeDialog) == false;
        dialog.reject();
    });
    EXPECT_EQ(op.openFileName("选择文件", "EXECEL 文件(*.xls *.xlsx *.csv *.txt)"), std::nullopt);
    EXPECT_FALSE(native);
}

TEST_F(ChineseDialogs, ThePrinterDialogReadsChinese) {
    QtOperator op;
    QStringList texts;
    onDialog<QPrintDialog>([&](QPrintDialog& dialog) {
        // The title joins the button texts, so 打印 may be found in either.
        texts << dialog.windowTitle();
        for (const QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) texts << b->text();
        dialog.reject();
    });
    PrinterChoice choice;
    EXPECT_FALSE(op.choosePrinter(choice));
    const QString all = texts.join('|');
    for (const char* chinese : {"打印", "取消"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(chinese)))
            << chinese << " in " << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Cancel"))) << all.toStdString();
}

}  // namespace
}  // namespace zor
