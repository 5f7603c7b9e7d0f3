// The statistics window over a real zor.mdb, driven by keys on the offscreen
// platform: Alt+T opens it from the main window, its lists choose the
// groupings, the table and the chart follow; the workbook it exports is read
// back, and its printout is read through pdftotext.
#include "ui/stats_window.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QTimer>
#include <filesystem>

#include "exchange/workbook_reader.h"
#include "support/shell_command.h"
#include "ui/stats_chart.h"
#include "zorl_fixture.h"

namespace zor::test {
namespace {

using Grid = std::vector<std::vector<std::string>>;

// A fifth number beside kId1 to kId4, so that the five students SetUp stores are five separate
// people.
constexpr const char* kId5 = "410105200303030031";

class StatsWindowTest : public ZorlTest {
  protected:
    // A skip or fatal failure in the base SetUp ends just that function, so it is asked for here
    // before anything is stored. The five rows give the numbers the tests expect: two students in
    // 数学系, two in 物理系 and one with no department; one in 2023 and four in 2024; one of them with
    // sex code "2", counted under 女.
    void SetUp() override {
        ZorlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Row girl = student("物理系", "2024", "李四", kId2);
        girl[col::kSex] = "2";
        Row noDepartment = student("", "2024", "王五", kId3);
        store({student("数学系", "2023", "张三", kId1), girl, noDepartment,
               student("数学系", "2024", "赵六", kId4), student("物理系", "2024", "钱七", kId5)});
    }
    // The window must be active before a test goes on, because press() sends its keys to the
    // widget in focus. The tests that use this show the window directly, without the main window.
    StatsWindow& showStats() {
        stats = std::make_unique<StatsWindow>(op, db());
        stats->show();
        QApplication::setActiveWindow(stats.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(stats.get()));
        return *stats;
    }
    // Copies the cells as text, row by row. The headings are ordinary cells in row 0, so an
    // expected grid starts with them. A cell without an item would be a null pointer here: the
    // table has to fill even its zero counts.
    static Grid shownTable(const QTableWidget& t) {
        Grid g;
        for (int r = 0; r < t.rowCount(); ++r) {
            g.emplace_back();
            for (int c = 0; c < t.columnCount(); ++c)
                g.back().push_back(t.item(r, c)->text().toStdString());
        }
        return g;
    }
    // The key goes wherever the focus is at that moment, so the order of presses in a test
    // matters: an Alt letter that moves the focus decides which list the next arrow key changes.
    static void press(Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, m);
    }
    // Looked up on each call, so a check made after a key reads the chart the view holds then. It
    // needs showStats() to have run.
    QChart& chart() { return *stats->chartView()->chart(); }
    // Plain and stacked bars share this base class, so one helper serves both; the tests tell them
    // apart by type().
    QAbstractBarSeries& series() {
        const auto all = chart().series();
        EXPECT_EQ(all.size(), 1);
        return *qobject_cast<QAbstractBarSeries*>(all.front());
    }
    // Reading the categories also checks that the axis neither may shorten its labels nor has done
    // so.
    QStringList categories() {
        const auto axes = chart().axes(Qt::Horizontal);
        EXPECT_EQ(axes.size(), 1);
        auto* axis = qobject_cast<QBarCategoryAxis*>(axes.front());
        EXPECT_FALSE(axis->truncateLabels());
        EXPECT_FALSE(axis->labelsTruncated());
        return axis->categories();
    }
    // The window was built on op and db(), so it goes before the base class clears up.
    void TearDown() override {
        stats.reset();
        ZorlTest::TearDown();
    }

    // Empty until showStats() fills it; the test that goes through the main window leaves it so.
    std::unique_ptr<StatsWindow> stats;
};

TEST_F(StatsWindowTest, AltTOpensTheCountsByDepartment) {
    showWindow();
    Grid seen;
    // The window counts before it shows (its own work loop runs meanwhile): act once it stands.
    QTimer watch;
    // Runs while the dialog holds up the key press below. Ticks before the dialog stands find no
    // modal window and do nothing. The table is copied before Escape closes the dialog; if none
    // ever opened, seen would stay empty and the comparison fail.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<StatsWindow*>(QApplication::activeModalWidget());
        if (!dialog) return;
        watch.stop();
        seen = shownTable(*dialog->table());
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // Started before the key, since the press comes back when the dialog has closed.
    watch.start(10);
    press(Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(
        seen,
        (Grid{{"系", "人数"}, {"数学系", "2"}, {"物理系", "2"}, {"（空）", "1"}, {"合计", "5"}}));
    EXPECT_TRUE(op.shown().empty());
}

TEST_F(StatsWindowTest, TheListsChooseTheGroupingsAndTheChartFollows) {
    showStats();
    EXPECT_EQ(focusName(), "by");
    // One grouping: one set of bars, one bar a group, the totals left out.
    EXPECT_EQ(series().type(), QAbstractSeries::SeriesTypeBar);
    ASSERT_EQ(series().count(), 1);
    EXPECT_EQ(series().barSets().front()->count(), 3);
    EXPECT_EQ(categories(), (QStringList{"数学系", "物理系", "（空）"}));

    press(Qt::Key_Down);  // 年级
    EXPECT_EQ(shownTable(*stats->table()),
              (Grid{{"年级", "人数"}, {"2023", "1"}, {"2024", "4"}, {"合计", "5"}}));
    EXPECT_EQ(categories(), (QStringList{"2023", "2024"}));

    // Back to 系, so that the second list is tried against a first grouping by department.
    press(Qt::Key_Up);
    press(Qt::Key_N, Qt::AltModifier);  // 再按
    EXPECT_EQ(focusName(), "thenBy");
    press(Qt::Key_Down);  // 系 again: still one grouping
    EXPECT_EQ(stats->counts().by.size(), 1u);
    // The second list begins with no grouping, then 系, 年级, 性别: one Down above reached 系, and these
    // two go on to 性别.
    press(Qt::Key_Down);
    press(Qt::Key_Down);  // 性别
    EXPECT_EQ(shownTable(*stats->table()), (Grid{{"系＼性别", "男", "女", "合计"},
                                                 {"数学系", "2", "0", "2"},
                                                 {"物理系", "1", "1", "2"},
                                                 {"（空）", "1", "0", "1"},
                                                 {"合计", "4", "1", "5"}}));
    // Two groupings: bars stacked, one set for each sex, its values per department.
    EXPECT_EQ(series().type(), QAbstractSeries::SeriesTypeStackedBar);
    ASSERT_EQ(series().count(), 2);
    EXPECT_EQ(series().barSets()[0]->label(), QStringLiteral("男"));
    EXPECT_EQ(series().barSets()[1]->label(), QStringLiteral("女"));
    // Index 1 is the second category, 物理系, whose one 女 is 李四.
    EXPECT_EQ(series().barSets()[1]->at(1), 1.0);
    EXPECT_EQ(categories(), (QStringList{"数学系", "物理系", "（空）"}));
    EXPECT_TRUE(chart().legend()->isVisible());
    EXPECT_TRUE(op.shown().empty());
}

TEST_F(StatsWindowTest, ExportsTheTableWithATitleRow) {
    showStats();
    const std::string path = (sandbox->dir() / "统计.xlsx").string();
    // The answer to the file dialog must be waiting before the key asks for it.
    op.setNextFileName(path);
    press(Qt::Key_E, Qt::AltModifier);
    // A button's letter clicks it a moment later, as a click shows.
    QTRY_COMPARE(op.dialogTitles().size(), 1u);
    EXPECT_TRUE(op.shown().empty());
    const SheetRows sheet = readActiveSheet(path);
    ASSERT_TRUE(sheet.error.empty()) << sheet.error;
    // Title, headings, three departments and the total make six rows; the indexes below rely on
    // it.
    ASSERT_EQ(sheet.rows.size(), 6u);
    EXPECT_EQ(sheet.rows[0][0].text, "学生人数统计（按系）");
    EXPECT_EQ(sheet.rows[0][1].text,
              QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    EXPECT_EQ(sheet.rows[5][0].text, "合计");
    EXPECT_EQ(sheet.rows[5][1].text, "5");
    // The exported file holds read and write rights for its owner and none for group or others.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(StatsWindowTest, PrintsTheTableAndTheChart) {
    showStats();
    press(Qt::Key_N, Qt::AltModifier);
    press(Qt::Key_Down);
    press(Qt::Key_Down);  // 年级
    const std::string pdf = (sandbox->dir() / "统计.pdf").string();
    PrinterChoice choice;
    choice.outputFile = pdf;
    choice.landscape = true;
    // Both answers are laid ready before Alt+P: yes to printing, then a printer choice that writes
    // a landscape PDF instead of using paper.
    op.setNextPrintAnswer(Operator::PrintAnswer::Yes);
    op.setNextPrinterChoice(choice);
    press(Qt::Key_P, Qt::AltModifier);
    QTRY_COMPARE(op.printerProposals().size(), 1u);
    const ShellOutcome text = runShell("pdftotext -layout '" + pdf + "' -");
    ASSERT_EQ(text.status, 0);
    const std::string& t = text.output;
    for (const char* words : {"学生人数统计（按系、年级）", "系＼年级", "数学系", "物理系",
                              "（空）", "合计", "2023", "2024", "人数"})
        EXPECT_NE(t.find(words), std::string::npos) << words << " in:\n" << t;
    // The title twice: the page's heading and the chart's.
    const std::string title = "学生人数统计（按系、年级）";
    // The second search starts one byte after the first hit, so it finds a later copy of the
    // title.
    EXPECT_NE(t.find(title, t.find(title) + 1), std::string::npos) << t;
    // grep counts the lines that say exactly one page; a longer printout would give "0\n".
    EXPECT_EQ(runShell("pdfinfo '" + pdf + "' | grep -c '^Pages: *1$'").output, "1\n");
}

TEST_F(StatsWindowTest, ThePreviewShowsThePagesAsTheyWillPrint) {
    showStats();
    op.setNextPrintAnswer(Operator::PrintAnswer::Preview);
    bool previewed = false;
    QTimer watch;
    // The findings go into a flag, which stays false if the dialog, its title or its single page
    // is not as expected. Rejecting the dialog lets the window go on without printing.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        watch.stop();
        auto* pages = dialog->findChild<QPrintPreviewWidget*>();
        previewed =
            dialog->windowTitle() == QStringLiteral("打印预览") && pages && pages->pageCount() == 1;
        dialog->reject();
    });
    watch.start(10);
    press(Qt::Key_P, Qt::AltModifier);
    QTRY_VERIFY(previewed);
    // The preview's own button prints; no printer dialog came before it.
    EXPECT_TRUE(op.printerProposals().empty());
}

// Needs neither window nor database: the groups are made by hand and go through tabulate() to
// makeCountChart(). Three short labels lie flat; twelve short ones, or two long ones, turn by 45
// degrees.
TEST(CountChart, CrowdedOrLongLabelsTurnAslantAndAreNeverShortened) {
    struct Case {
        const char* name;
        int groups;
        std::string stem;
        qreal angle;
    };
    const std::vector<Case> cases{{"a few short", 3, "系", 0},
                                  {"many", 12, "系", -45},
                                  {"long", 2, "计算机科学与技术系", -45}};
    for (const Case& c : cases) {
        std::vector<StoredGroup> groups;
        for (int i = 0; i < c.groups; ++i)
            groups.push_back(StoredGroup{{c.stem + std::to_string(i), std::nullopt}, i + 1});
        const std::vector<int> by{col::kDepartment};
        // No chart view takes this chart over, so the test owns it.
        const std::unique_ptr<QChart> chart(makeCountChart(tabulate(by, groups)));
        auto* axis = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).front());
        EXPECT_EQ(axis->count(), c.groups) << c.name;
        EXPECT_FALSE(axis->truncateLabels()) << c.name;
        EXPECT_EQ(axis->labelsAngle(), c.angle) << c.name;
    }
}

TEST_F(StatsWindowTest, AStoreThatCannotCountIsReportedAndNothingIsExported) {
    // The table is dropped before the window opens, so its very first count fails.
    ASSERT_GE(db().execute(R"(DROP TABLE "表1")"), 0) << db().SQLErrText;
    showStats();
    ASSERT_EQ(op.texts().size(), 1u);
    // rfind from position 0 can match at the start alone, so this asks whether the message begins
    // with these words.
    EXPECT_EQ(op.texts().front().rfind("统计失败", 0), 0u) << op.texts().front();
    EXPECT_EQ(stats->table()->rowCount(), 0);
    EXPECT_FALSE(buttonOf(*stats, "export")->isEnabled());
    EXPECT_FALSE(buttonOf(*stats, "print")->isEnabled());
    press(Qt::Key_E, Qt::AltModifier);
    // A letter's click comes a moment after the key; without the wait the check below could pass
    // before a wrongly enabled button had acted.
    QTest::qWait(50);
    EXPECT_TRUE(op.dialogTitles().empty());
}

}  // namespace
}  // namespace zor::test
