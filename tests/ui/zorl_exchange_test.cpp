// "数据校验", "导入文件", "导出文件", "导出有误信息" and "打印" from the real
// window: the files go to the sandbox folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QMenu>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

#include "exchange/student_import.h"
#include "exchange/workbook_reader.h"
#include "zorl_fixture.h"

namespace zor::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ZorlExchangeTest : public ZorlTest {
  protected:
    void SetUp() override {
        ZorlTest::SetUp();
        openWindow();
    }
    std::string path(const char* name) { return (sandbox->dir() / name).string(); }
};

TEST_F(ZorlExchangeTest, TheCheckMovesFaultyRowsWithTheirReasons) {
    rows().reset();
    rows().appendRows(
        {student("计算机系", "2023", "张三", kId1), student("计算机系", "2023", "李四", "12345"),
         student("计算机系", "2023", "王五", kId2), student("计算机系", "2023", "王五", kId2)});
    button("cb_14")->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"数据校验完毕!"});
    EXPECT_EQ(rows().rowCount(), 1u);
    StudentListView* errors = window->errorList();
    ASSERT_EQ(errors->model()->rowCount(), 3);
    const int reason = col::kStudentCount;
    EXPECT_EQ(errors->model()->headerData(reason, Qt::Horizontal).toString(),
              QStringLiteral("错误原因"));
    QStringList reasons;
    for (int r = 0; r < 3; ++r) reasons << errors->model()->index(r, reason).data().toString();
    EXPECT_TRUE(reasons.contains(QStringLiteral("长度错误")));
    EXPECT_EQ(reasons.count(QStringLiteral("身份证号重复")), 2);
    EXPECT_EQ(errors->recordCountText(), QStringLiteral("记录数3"));
    EXPECT_EQ(errors->personCountText(), QStringLiteral("人数2"));
    EXPECT_EQ(window->studentList()->recordCountText(), QStringLiteral("记录数1"));
}

TEST_F(ZorlExchangeTest, ImportReplacesTheListsOnlyWhenTheFileReads) {
    writeFile("students.csv",
              "系,年级,姓名,性别,身份证号,出生日期,入学年月,毕业年月,家庭住址,户口所在地,低保标志,"
              "缴费年限\n"
              "计算机系,2023,张三,1,410105200005060011,2000-05-06,202309,202707,郑州,1,0,3\n"
              "数学系,2022,李四,2,410105200102030025,2001-02-03,202209,202607,开封,0,0,4\n");
    writeFile("broken.xlsx", std::string("PK\x03\x04", 4) + "not a workbook");
    window->errorView().rows().appendRows({student("x", "y", "z", kId3)});

    // The erroneous row would go: each import asks first.
    op.setNextAnswer(true);
    op.setNextFileName(std::nullopt);
    button("cb_9")->click();
    EXPECT_EQ(texts(), (std::vector<std::string>{"有 1 行尚未保存，是否放弃？", "获取文件失败!"}));
    EXPECT_EQ(op.dialogTitles(), std::vector<std::string>{"选择文件"});

    op.clear();
    op.setNextAnswer(true);
    op.setNextFileName(path("broken.xlsx"));
    button("cb_9")->click();
    ASSERT_EQ(texts().size(), 2u);
    EXPECT_TRUE(texts()[1].starts_with("导入失败：")) << texts()[1];
    EXPECT_EQ(rows().rowCount(), 1u);
    EXPECT_EQ(window->errorView().rows().rowCount(), 1u);

    op.clear();
    op.setNextAnswer(true);
    op.setNextFileName(path("students.csv"));
    button("cb_9")->click();
    EXPECT_EQ(texts().size(), 1u);
    ASSERT_EQ(rows().rowCount(), 2u);
    EXPECT_EQ(rows().get(1, col::kName), TextView("李四"));
    EXPECT_EQ(rows().sourceLine(1), 3);
    EXPECT_EQ(states(), (std::vector{RowState::NewModified, RowState::NewModified}));
    EXPECT_EQ(window->errorView().rows().rowCount(), 0u);
    EXPECT_EQ(window->entryForm()->currentRow(), 1);
    EXPECT_EQ(window->studentList()->model()->headerData(0, Qt::Vertical).toString(), "1 *");

    // Checked and saved: the cycle ends in 表1.
    button("cb_14")->click();
    button("cb_3")->click();
    EXPECT_EQ(texts().back(), "保存成功");
    EXPECT_EQ(storedColumn("缴费年限"), (std::vector<Text>{"3", "4"}));
}

// A format zor does not read is named with the way to an xlsx; the lists stay.
TEST_F(ZorlExchangeTest, UnreadFormatsAreRefusedByNameAndLeaveTheLists) {
    const std::string other = ZOR_FIXTURES "/workbooks/other-formats/";
    struct Case {
        const char* file;
        const char* names;
    } cases[] = {
        {"students.xlsb", "Excel 二进制工作簿（.xlsb）"},
        {"students.et", "WPS 表格文件"},
        {"template.ett", "WPS 表格文件"},
        {"students.numbers", "Apple Numbers 表格"},
        {"package.numbers", "Apple Numbers 表格"},
    };
    fill(0, student("计算机系", "2023", "王五", kId1));
    window->errorView().rows().appendRows({student("x", "y", "z", kId3)});
    for (const auto& c : cases) {
        op.clear();
        op.setNextAnswer(true);  // the rows in hand would go
        op.setNextFileName(other + c.file);
        button("cb_9")->click();
        ASSERT_EQ(texts().size(), 2u) << c.file;
        const std::string shown = texts()[1];
        EXPECT_TRUE(shown.starts_with("导入失败：文件“" + other + c.file + "”是 ")) << shown;
        EXPECT_NE(shown.find(c.names), std::string::npos) << shown;
        EXPECT_NE(shown.find("xlsx"), std::string::npos) << shown;
        ASSERT_EQ(rows().rowCount(), 1u) << c.file;
        EXPECT_EQ(rows().get(0, col::kName), TextView("王五"));
        EXPECT_EQ(window->errorView().rows().rowCount(), 1u) << c.file;
    }
}

// Whichever row the form showed, it shows the first row read afterwards.
TEST_F(ZorlExchangeTest, AfterAnImportTheFormShowsTheFirstRowRead) {
    writeFile("students.csv",
              "系,年级,姓名\n计算机系,2023,张三\n数学系,2022,李四\n外语系,2021,王五\n");
    for (const long shown : {1L, 2L, 3L}) {
        SCOPED_TRACE(shown);
        rows().reset();
        rows().appendRows({student("x", "y", "甲", kId1), student("x", "y", "乙", kId2),
                           student("x", "y", "丙", kId3)});
        doubleClickListRow(int(shown));
        ASSERT_EQ(window->entryForm()->currentRow(), shown);
        op.setNextAnswer(true);  // the three rows typed in go
        op.setNextFileName(path("students.csv"));
        button("cb_9")->click();
        ASSERT_EQ(rows().rowCount(), 3u);
        EXPECT_EQ(window->entryForm()->currentRow(), 1);
        EXPECT_EQ(qobject_cast<QLineEdit*>(window->entryForm()->field(col::kName))->text(),
                  QStringLiteral("张三"));
    }
}

TEST_F(ZorlExchangeTest, TheErroneousListShowsTheSheetRowOfEachRow) {
    // Row 4 of the sheet is empty, so sheet rows and list positions differ.
    writeFile("students.csv",
              "系,年级,姓名,性别,身份证号,出生日期,入学年月,毕业年月,家庭住址,户口所在地,"
              "低保标志,缴费年限\n"
              "计算机系,2023,张三,1,410105200005060011,2000-05-06,202309,202707,郑州市金水路1号,"
              "1,0,3\n"
              "计算机系,2023,李四,1,99\n"
              ",,,,\n"
              "计算机系,2023,王五,1,12345\n");
    op.setNextFileName(path("students.csv"));
    button("cb_9")->click();
    ASSERT_EQ(rows().rowCount(), 3u);
    button("cb_14")->click();
    const QAbstractItemModel* errors = window->errorList()->model();
    ASSERT_EQ(errors->rowCount(), 2);
    const int line = col::kStudentCount + 1;
    EXPECT_EQ(errors->headerData(line, Qt::Horizontal).toString(), QStringLiteral("行号"));
    // Sorted by identity number: "12345" (sheet row 5) before "99" (sheet row 3).
    EXPECT_EQ(errors->index(0, line).data().toInt(), 5);
    EXPECT_EQ(errors->index(1, line).data().toInt(), 3);
}

TEST_F(ZorlExchangeTest, CancellingTheReadLeavesTheLists) {
    // The file is a pipe: the read waits until the operator has cancelled, then
    // gets a complete, valid file; the cancel must still win.
    const std::string fifo = path("students.csv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> cancelled{false}, done{false};
    bool sawDialog = false;
    QTimer::singleShot(0, window.get(), [&] {
        auto* dialog = window->findChild<QProgressDialog*>();
        sawDialog = dialog != nullptr;
        if (dialog) dialog->cancel();
        cancelled = true;
    });
    // Feeds the whole file to every open of the pipe (the reader opens it once
    // for its first bytes, then to read it) until the import has ended; starts
    // only after the cancel, or after a few seconds should that never come.
    std::thread writer([&] {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);  // a closed reader gives EPIPE
        for (int i = 0; i < 5000 && !cancelled; ++i) std::this_thread::sleep_for(1ms);
        const std::string csv = "系,年级,姓名\n计算机系,2023,张三\n数学系,2022,李四\n";
        while (!done) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) {  // no reader yet
                std::this_thread::sleep_for(1ms);
                continue;
            }
            const ssize_t written = ::write(fd, csv.data(), csv.size());
            (void)written;
            ::close(fd);
        }
    });
    window->errorView().rows().appendRows({student("x", "y", "z", kId3)});
    fill(0, student("计算机系", "2023", "王五", kId1));
    op.setNextAnswer(true);
    op.setNextFileName(fifo);
    button("cb_9")->click();
    done = true;
    writer.join();
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(texts(), std::vector<std::string>{"有 2 行尚未保存，是否放弃？"});
    ASSERT_EQ(rows().rowCount(), 1u);
    EXPECT_EQ(rows().get(0, col::kName), TextView("王五"));
    EXPECT_EQ(window->errorView().rows().rowCount(), 1u);
}

TEST_F(ZorlExchangeTest, ExportAsksBeforeOverwritingAndReportsOnlyThen) {
    fill(0, student("计算机系", "2023", "张三", kId1));
    const std::string out = path("list.xlsx");
    op.setNextFileName(out);
    button("cb_11")->click();
    EXPECT_TRUE(op.shown().empty());
    ASSERT_TRUE(fs::exists(out));
    EXPECT_EQ(op.dialogTitles(), std::vector<std::string>{"保存文件"});

    // No: the old file stays as it was.
    const auto size = fs::file_size(out);
    window->errorView().rows().appendRows(
        {student("x", "y", "z", kId3), student("x", "y", "w", kId4)});
    op.setNextFileName(out);
    op.setNextAnswer(false);
    button("cb_17")->click();
    EXPECT_EQ(texts(), std::vector<std::string>{out + "已经存在,是否覆盖?"});
    EXPECT_EQ(fs::file_size(out), size);

    op.setNextFileName(out);
    op.setNextAnswer(true);
    button("cb_17")->click();
    EXPECT_EQ(texts().back(), "文件导出成功!");
    const StudentImport back = importStudentFile(out);
    ASSERT_TRUE(back.error.empty()) << back.error;
    EXPECT_EQ(back.rows.size(), 2u);

    // Cancelling the dialog does nothing.
    op.setNextFileName(std::nullopt);
    button("cb_11")->click();
    EXPECT_EQ(texts().size(), 3u);
}

// "导出有误信息" says why each row was set apart, in column M; "导出文件" does not.
TEST_F(ZorlExchangeTest, TheErroneousExportHoldsTheReasonsInColumnM) {
    rows().reset();
    rows().appendRows(
        {student("计算机系", "2023", "张三", kId1), student("计算机系", "2023", "李四", "12345")});
    button("cb_14")->click();
    const std::string errors = path("errors.xlsx"), list = path("list.xlsx");
    op.setNextFileName(errors);
    button("cb_17")->click();
    op.setNextFileName(list);
    button("cb_11")->click();
    const SheetRows sheet = readActiveSheet(errors);
    ASSERT_TRUE(sheet.error.empty()) << sheet.error;
    ASSERT_EQ(sheet.rows.size(), 2u);
    ASSERT_EQ(sheet.rows[0].size(), 13u);
    EXPECT_EQ(sheet.rows[0][12].text, "错误原因");
    EXPECT_EQ(sheet.rows[1][2].text, "李四");
    EXPECT_EQ(sheet.rows[1][12].text, "长度错误");
    EXPECT_EQ(readActiveSheet(list).rows.at(0).size(), 12u);
    // Read back, it is the erroneous row again, without its reason.
    const StudentImport back = importStudentFile(errors);
    ASSERT_EQ(back.rows.size(), 1u);
    EXPECT_EQ(back.rows[0], window->errorView().rows().rowValues(0));
}

// The rows picked out in the erroneous list go back to the student list by its
// context menu, opened from the keyboard (Shift+F10), and the next check sees
// them again.
TEST_F(ZorlExchangeTest, RowsMovedBackFromTheErroneousListAreCheckedAgain) {
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    rows().reset();
    rows().appendRows(
        {student("计算机系", "2023", "张三", kId1), student("计算机系", "2023", "李四", "12345"),
         student("计算机系", "2023", "王五", "123"), student("计算机系", "2023", "赵六", "1234")});
    button("cb_14")->click();
    ASSERT_EQ(window->errorView().rows().rowCount(), 3u);  // sorted: 123, 1234, 12345
    QTableView* errors = window->errorList()->table();
    errors->setFocus(Qt::TabFocusReason);
    QTest::keyClick(errors, Qt::Key_Down);                     // 1234 (赵六)
    QTest::keyClick(errors, Qt::Key_Down, Qt::ShiftModifier);  // and 12345 (李四)
    QString item;
    QTimer::singleShot(0, window.get(), [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        item = menu->actions().value(0)->text();
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::keyClick(errors, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(item, QStringLiteral("移回学生列表"));
    ASSERT_EQ(window->errorView().rows().rowCount(), 1u);
    EXPECT_EQ(window->errorView().rows().get(0, col::kName), TextView("王五"));
    ASSERT_EQ(rows().rowCount(), 3u);
    EXPECT_EQ(rows().get(1, col::kName), TextView("赵六"));
    EXPECT_EQ(rows().get(2, col::kName), TextView("李四"));
    EXPECT_EQ(rows().state(2), RowState::NewModified);
    EXPECT_EQ(rows().reason(2), "");
    EXPECT_EQ(window->studentList()->model()->index(2, 0).data(Qt::ToolTipRole), QVariant());
    EXPECT_FALSE(button("cb_3")->isEnabled());  // not before they are checked again

    // 李四's number corrected; 赵六's still wrong.
    rows().set(2, col::kPeopleId, kId2);
    op.clear();
    button("cb_14")->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"数据校验完毕!"});
    ASSERT_EQ(rows().rowCount(), 2u);
    EXPECT_EQ(rows().get(1, col::kName), TextView("李四"));
    EXPECT_EQ(rows().get(1, col::kSex), TextView("2"));  // normalised by the check
    ASSERT_EQ(window->errorView().rows().rowCount(), 2u);
    EXPECT_EQ(window->errorView().rows().get(1, col::kName), TextView("赵六"));
    EXPECT_EQ(window->errorView().rows().reason(1), "长度错误");
    EXPECT_TRUE(button("cb_3")->isEnabled());

    // A double-click still does nothing.
    QTest::mouseDClick(errors->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(window->errorView().rows().rowCount(), 2u);
    EXPECT_EQ(window->chosenRow(), 0);
}

TEST_F(ZorlExchangeTest, PrintAsksFirstThenPrintsTheListAsChosen) {
    fill(0, student("计算机系", "2023", "张三", kId1));
    op.setNextAnswer(false);
    button("cb_10")->click();
    EXPECT_TRUE(op.printerProposals().empty());
    ASSERT_EQ(op.shown().size(), 1u);
    EXPECT_EQ(op.shown()[0], (ScriptedOperator::Shown{"提示", "是否确认打印!", true}));

    // A cancelled printer dialog prints nothing and says nothing.
    op.setNextAnswer(true);
    op.setNextPrinterChoice(std::nullopt);
    button("cb_10")->click();
    ASSERT_EQ(op.printerProposals().size(), 1u);
    EXPECT_EQ(op.shown().size(), 2u);

    // The dialog is offered the list's page: A4 across.
    const PrinterChoice proposed = op.printerProposals()[0];
    EXPECT_TRUE(proposed.landscape);
    EXPECT_NEAR(proposed.paperWidthMm, 210, 0.5);
    EXPECT_NEAR(proposed.paperHeightMm, 297, 0.5);

    // The operator's choice of file and page is what gets printed.
    struct Case {
        const char* file;
        bool landscape;
        int width, height;  // the PDF page, in points
    };
    for (const Case& c :
         {Case{"across.pdf", true, 842, 595}, Case{"upright.pdf", false, 595, 842}}) {
        SCOPED_TRACE(c.file);
        PrinterChoice chosen = proposed;
        chosen.outputFile = path(c.file);
        chosen.landscape = c.landscape;
        op.setNextAnswer(true);
        op.setNextPrinterChoice(chosen);
        button("cb_10")->click();
        std::ifstream in(chosen.outputFile, std::ios::binary);
        const std::string pdf((std::istreambuf_iterator<char>(in)), {});
        EXPECT_TRUE(pdf.starts_with("%PDF"));
        const std::size_t box = pdf.find("/MediaBox [");
        ASSERT_NE(box, std::string::npos);
        double x = -1, y = -1, width = 0, height = 0;
        std::istringstream(pdf.substr(box + 11, 60)) >> x >> y >> width >> height;
        EXPECT_EQ(std::lround(width), c.width);
        EXPECT_EQ(std::lround(height), c.height);
    }
    EXPECT_EQ(op.shown().size(), 4u);  // the questions only
}

}  // namespace
}  // namespace zor::test
