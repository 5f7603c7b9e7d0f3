// The long commands of the main window with their progress dialogs, on a few
// rows: the dialog shows at once (the tests' delay of 0), with a cancel only
// where a cancel leaves nothing half-done, while the lists go on showing what
// they showed; what a cancel leaves behind.
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "exchange/student_import.h"
#include "ui/background_work.h"
#include "zorl_fixture.h"

namespace zor::test {
namespace {

namespace fs = std::filesystem;

// A progress dialog as the operator saw it.
struct SeenDialog {
    std::string label;
    bool cancelOffered = false;
    bool listAsBefore = false;  // the student list looked as it did before the command
    bool operator==(const SeenDialog&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SeenDialog& d) {
    return out << "{" << d.label << (d.cancelOffered ? ", cancel" : "")
               << (d.listAsBefore ? ", list as before" : ", list changed") << "}";
}

class ZorlProgressTest : public ZorlTest {
  protected:
    void SetUp() override {
        ZorlTest::SetUp();
        progressAfterMs() = 0;
        openWindow();
        window->resize(1000, 800);
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        progressAfterMs() = kProgressAfterMs;
        ZorlTest::TearDown();
    }
    std::string path(const char* name) { return (sandbox->dir() / name).string(); }
    QImage listPicture() { return window->studentList()->grab().toImage(); }

    // Clicks a button and records every progress dialog that shows meanwhile;
    // `onDialog` acts on each as the operator would.
    std::vector<SeenDialog> clickWatching(const char* name,
                                          std::function<void(QProgressDialog&)> onDialog = {}) {
        QApplication::processEvents();  // (what the list shows now is painted)
        const QImage before = listPicture();
        std::vector<SeenDialog> seen;
        QPointer<QProgressDialog> last;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QProgressDialog*>(w);
                if (!dialog || !dialog->isVisible() || dialog == last) continue;
                last = dialog;
                const auto* cancel = dialog->findChild<QPushButton*>();
                seen.push_back({dialog->labelText().toStdString(),
                                cancel && cancel->isVisible() && cancel->text() == "取消",
                                listPicture() == before});
                if (onDialog) onDialog(*dialog);
            }
        });
        watch.start(0);
        button(name)->click();
        return seen;
    }

    // The operator clicks the dialog's 取消.
    static void pressCancel(QProgressDialog& dialog) {
        auto* cancel = dialog.findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        QTest::mouseClick(cancel, Qt::LeftButton);
    }

    void writeStudentsFile(const char* name) {
        writeFile(name,
                  "系,年级,姓名,性别,身份证号,出生日期,入学年月,毕业年月,家庭住址,户口所在地,"
                  "低保标志,缴费年限\n"
                  "计算机系,2023,张三,1,410105200005060011,2000-05-06,202309,202707,郑州,1,0,3\n"
                  "数学系,2022,李四,2,410105200102030025,2001-02-03,202209,202607,开封,0,0,4\n");
    }
    std::vector<std::string> filesInSandbox() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(sandbox->dir()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The cancel is offered by the read of a file, the export, the save and
// 查询全部, which can stop without leaving anything half done (the save rolls
// back its one transaction, 查询全部 leaves the list empty); the check, the
// rows' arrival, the query, the print and the deletions run to their end.
TEST_F(ZorlProgressTest, EachLongCommandShowsProgressWithACancelOnlyWhereNothingIsHalfDone) {
    fill(0, student("计算机系", "2023", "王五", kId3));
    store({student("外语系", "2021", "赵六", kId4)});
    struct Case {
        const char* name;
        const char* button;
        std::function<void()> before;
        std::vector<SeenDialog> dialogs;
    };
    const std::vector<Case> cases{
        {"import",
         "cb_9",
         [&] {
             writeStudentsFile("students.csv");
             op.setNextAnswer(true);  // 王五, typed in, goes
             op.setNextFileName(path("students.csv"));
         },
         {{"正在读取文件…", true, true}, {"正在读取文件…", false, true}}},
        {"check", "cb_14", [] {}, {{"正在校验…", false, true}}},
        {"save", "cb_3", [] {}, {{"正在保存…", true, true}}},
        {"list all", "cb_1", [] {}, {{"正在读取学生信息…", true, true}}},
        {"export",
         "cb_11",
         [&] { op.setNextFileName(path("list.xlsx")); },
         {{"正在导出文件…", true, true}}},
        {"query",
         "cb_7",
         [&] {
             window->findChild<QComboBox*>("ddlb_1")->setCurrentIndex(3);  // 姓名
             window->findChild<QLineEdit*>("sle_2")->setText(QStringLiteral("赵六"));
         },
         {{"正在查询…", false, true}, {"正在查询…", false, true}}},
        {"print",
         "cb_10",
         [&] {
             op.setNextAnswer(true);
             PrinterChoice chosen;
             chosen.outputFile = path("list.pdf");
             op.setNextPrinterChoice(chosen);
         },
         {{"正在打印…", false, true}}},
        // (the rows leave the list before the deletions are written)
        {"delete all", "cb_12", [] {}, {{"正在删除…", false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        EXPECT_EQ(clickWatching(c.button), c.dialogs);
    }
    // Each did its work: two students imported, checked and saved beside the
    // one stored, listed, exported and printed; the one found by the query deleted.
    EXPECT_EQ(texts(), (std::vector<std::string>{"有 1 行尚未保存，是否放弃？", "数据校验完毕!",
                                                 "保存成功", "是否确认打印!", "全部删除成功"}));
    EXPECT_EQ(StudentImport(importStudentFile(path("list.xlsx"))).rows.size(), 3u);
    EXPECT_GT(fs::file_size(path("list.pdf")), 1000u);
    EXPECT_EQ(rows().rowCount(), 0u);
    EXPECT_EQ(storedColumn("姓名"), (std::vector<Text>{"张三", "李四"}));
}

// A cancel before the export's file is put in place: an existing file stays
// as it was, a new one is never made, no temporary file is left, and nothing
// is said. Without the cancel the file is written.
TEST_F(ZorlProgressTest, ACancelledExportLeavesTheFolderAsItWas) {
    fill(0, student("计算机系", "2023", "张三", kId1));
    struct Case {
        const char* name;
        bool existed;
        bool cancel;
    };
    for (const Case& c :
         {Case{"new, cancelled", false, true}, Case{"over one, cancelled", true, true},
          Case{"over one, written", true, false}}) {
        SCOPED_TRACE(c.name);
        const std::string out = path("list.xlsx");
        fs::remove(out);
        if (c.existed) writeFile("list.xlsx", "old contents");
        const std::vector<std::string> folder = filesInSandbox();
        op.clear();
        op.setNextFileName(out);
        if (c.existed) op.setNextAnswer(true);
        const auto seen = clickWatching("cb_11", [&](QProgressDialog& dialog) {
            if (c.cancel) pressCancel(dialog);
        });
        EXPECT_EQ(seen.size(), 1u);
        if (c.cancel) {
            EXPECT_EQ(filesInSandbox(), folder);
            if (c.existed) {
                std::ifstream in(out, std::ios::binary);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old contents");
            }
            EXPECT_EQ(texts().size(), c.existed ? 1u : 0u);  // the question alone
        } else {
            EXPECT_EQ(texts().back(), "文件导出成功!");
            EXPECT_GT(fs::file_size(out), 100u);
        }
    }
}

// While the check runs off the window's thread, its dialog stays up whatever
// the operator does (Escape, the close button), the keys reach neither the
// form nor the rows; afterwards the form shows the first row.
TEST_F(ZorlProgressTest, KeysDuringTheCheckChangeNothing) {
    rows().reset();
    rows().appendRows({student("计算机系", "2023", "张三", "410105000506001"),
                       student("计算机系", "2023", "李四", "12345")});
    window->entryForm()->focusFirstField();
    QWidget* field = window->entryForm()->field(col::kName);
    bool stayed = false;
    const auto seen = clickWatching("cb_14", [&](QProgressDialog& dialog) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        stayed = dialog.isVisible() && !dialog.wasCanceled();
        typeText(field, QStringLiteral("王五"));
    });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(rows().rowCount(), 1u);
    EXPECT_EQ(rows().get(0, col::kPeopleId), TextView("410105190005060015"));  // 18 digits now
    EXPECT_EQ(rows().get(0, col::kName), TextView("张三"));
    EXPECT_EQ(window->errorView().rows().rowCount(), 1u);
    EXPECT_EQ(window->entryForm()->currentRow(), 1);
    EXPECT_EQ(qobject_cast<QLineEdit*>(field)->text(), QStringLiteral("张三"));
}

// A cancelled "保存" stores nothing and says nothing: the rows keep their
// marks and can be saved again, which then stores them all.
TEST_F(ZorlProgressTest, ACancelledSaveStoresNothingAndCanBeSavedAgain) {
    store({student("外语系", "2021", "赵六", kId4)});
    rows().reset();
    rows().appendRows(
        {student("计算机系", "2023", "张三", kId1), student("数学系", "2022", "李四", kId2)});
    window->enableSaveAfterCheck();
    const auto seen = clickWatching("cb_3", pressCancel);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(storedColumn("姓名"), (std::vector<Text>{"赵六"}));
    for (std::size_t r = 0; r < 2; ++r) EXPECT_EQ(rows().state(r), RowState::NewModified);
    EXPECT_TRUE(button("cb_3")->isEnabled());
    clickWatching("cb_3");
    EXPECT_EQ(texts(), (std::vector<std::string>{"保存成功"}));
    EXPECT_EQ(storedColumn("姓名").size(), 3u);
}

// A cancelled "查询全部" leaves the list empty and says nothing; the stored
// rows are all there for the next one.
TEST_F(ZorlProgressTest, ACancelledListAllLeavesTheListEmpty) {
    store({student("计算机系", "2023", "张三", kId1), student("外语系", "2021", "赵六", kId4)});
    fill(0, student("数学系", "2022", "李四", kId2));
    op.setNextAnswer(true);  // 李四, typed in, goes
    const auto seen = clickWatching("cb_1", pressCancel);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(texts(), std::vector<std::string>{"有 1 行尚未保存，是否放弃？"});
    op.clear();
    EXPECT_EQ(rows().rowCount(), 0u);
    EXPECT_EQ(window->studentList()->model()->rowCount(), 0);
    clickWatching("cb_1");
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(rows().rowCount(), 2u);
}

// "保存" of many rows: every row's mark goes at once, and the list hears of
// it as one change, not one a row.
TEST_F(ZorlProgressTest, TheMarksOfSavedRowsGoInOneChange) {
    rows().reset();
    std::vector<Row> many;
    const char* ids[] = {kId1, kId2, kId3, kId4};
    for (const char* id : ids) many.push_back(student("计算机系", "2023", "张三", id));
    rows().appendRows(many);
    window->enableSaveAfterCheck();
    int headerChanges = 0;
    QObject::connect(window->studentList()->model(), &QAbstractItemModel::headerDataChanged,
                     [&] { ++headerChanges; });
    clickWatching("cb_3");
    EXPECT_EQ(texts().back(), "保存成功");
    EXPECT_EQ(headerChanges, 1);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(window->studentList()->model()->headerData(r, Qt::Vertical).toString(),
                  QString::number(r + 1));
}

}  // namespace
}  // namespace zor::test
