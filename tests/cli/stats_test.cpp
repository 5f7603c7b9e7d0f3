// zor-cli stats, run in-process with captured streams on the sandbox's store:
// the table as tab-separated text, the workbook it writes read back, and the
// groupings it refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "data/store/transaction.h"
#include "data/text/date.h"
#include "exchange/workbook_reader.h"
#include "support/cli_in_process.h"
#include "support/odbc_sandbox.h"

namespace zor {
namespace {

// Seeds a fresh store with three students, runs the stats command inside the test process and
// compares its whole output, exit code and messages with exact text. The fixture writes its rows
// through its own connection, and the command then has to find them in the store by itself. One
// set of rows serves both the one-column and the two-column tables, so their totals must agree at
// 3.
class StatsCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sandbox.provisionAndConnect(probe)) << probe.SQLErrText;
        // 系, 性别 of three students.
        const std::vector<std::pair<Text, Text>> students{
            {"数学系", "1"}, {"数学系", "2"}, {std::nullopt, "1"}};
        int id = 0;
        // The counter gives the rows the identity numbers "1", "2" and "3"; execute must report
        // one row for each insert, or the expected counts below mean nothing.
        for (const auto& [department, sex] : students) {
            const std::vector<SqlParam> params{{department}, {sex}, {std::to_string(++id)}};
            ASSERT_EQ(
                probe.execute(R"(INSERT INTO "表1" ("系", "性别", "身份证号") VALUES (?, ?, ?))",
                              params),
                1)
                << probe.SQLErrText;
        }
    }
    // The command shares this process, so a connection left open in SQLCA() would outlive the test
    // and its sandbox.
    void TearDown() override { SQLCA().disconnect(); }

    test::OdbcSandbox sandbox;
    Transaction probe;
};

TEST_F(StatsCommandTest, PrintsTheTableAsTabSeparatedText) {
    const test::CliOutcome byDepartment = test::runCliInProcess({"stats"});
    EXPECT_EQ(byDepartment.code, 0) << byDepartment.err;
    EXPECT_EQ(byDepartment.out, "系\t人数\n数学系\t2\n（空）\t1\n合计\t3\n");

    // The full-width comma separates columns here, while the workbook test uses the ASCII one. The
    // first column named makes the rows, the second the columns; the student without a 系 is
    // counted under （空）, before the total.
    const test::CliOutcome two = test::runCliInProcess({"stats", "--by", "系，性别"});
    EXPECT_EQ(two.code, 0) << two.err;
    EXPECT_EQ(two.out, "系＼性别\t男\t女\t合计\n数学系\t1\t1\t2\n（空）\t1\t0\t1\n合计\t2\t1\t3\n");
}

TEST_F(StatsCommandTest, WritesTheWorkbookWithATitleRowOwnerOnly) {
    const std::string path = (sandbox.dir() / "统计.xlsx").string();
    // The reversed order turns the table on its side: 数学系 with 1 and 2 becomes a column holding 1,
    // 1 and total 2.
    const test::CliOutcome r = test::runCliInProcess({"stats", "--by", "性别,系", "--out", path});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "性别＼系\t数学系\t（空）\t合计\n男\t1\t1\t2\n女\t1\t0\t1\n合计\t2\t1\t3\n");

    const SheetRows sheet = readActiveSheet(path);
    ASSERT_TRUE(sheet.error.empty()) << sheet.error;
    std::vector<std::vector<std::string>> texts;
    for (const auto& row : sheet.rows) {
        texts.emplace_back();
        for (const Cell& c : row) texts.back().push_back(c.text);
    }
    // The title row is as wide as the table: title in the first cell, the day in the last, blanks
    // between.
    const std::vector<std::vector<std::string>> expected{
        {"学生人数统计（按性别、系）", "", "", formatIsoDay(localToday())},
        {"性别＼系", "数学系", "（空）", "合计"},
        {"男", "1", "1", "2"},
        {"女", "1", "0", "1"},
        {"合计", "2", "1", "3"}};
    EXPECT_EQ(texts, expected);
    // Comparing texts cannot tell the number 1 from the text "1", so the kind of one count is
    // checked too.
    EXPECT_EQ(sheet.rows[2][1].kind, Cell::Kind::Number);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(StatsCommandTest, RefusesGroupingsItCannotCount) {
    struct Case {
        const char* by;
        const char* words;
    };
    for (const Case& c : {Case{"姓名", "不能按“姓名”统计"}, Case{"系,系", "重复"},
                          Case{"系,年级,性别", "最多按两列"}, Case{"", "不能按“”统计"}}) {
        const test::CliOutcome r = test::runCliInProcess({"stats", "--by", c.by});
        EXPECT_EQ(r.code, 1) << c.by;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << c.by << ": " << r.err;
        // A refusal leaves standard output empty, so no part of a table comes before the error.
        EXPECT_TRUE(r.out.empty()) << c.by;
    }
}

}  // namespace
}  // namespace zor
