// zor-cli stats, run in-process with captured streams on the sandbox's store:
// the table as tab-separated text, the workbook it writes read back, and the
// groupings it refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "data/date.h"
#include "data/transaction.h"
#include "exchange/workbook_reader.h"
#include "support/odbc_sandbox.h"

namespace zor {
namespace {

struct CliRun {
    int code;
    std::string out;
    std::string err;
};

CliRun cli(std::vector<std::string> args) {
    args.insert(args.begin(), "zor-cli");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    std::istringstream in;
    std::ostringstream out, err;
    const int code = runCli(static_cast<int>(argv.size()), argv.data(), in, out, err);
    return {code, out.str(), err.str()};
}

class StatsCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sandbox.provisionAndConnect(probe)) << probe.SQLErrText;
        // 系, 性别 of three students.
        const std::vector<std::pair<Text, Text>> students{
            {"数学系", "1"}, {"数学系", "2"}, {std::nullopt, "1"}};
        int id = 0;
        for (const auto& [department, sex] : students) {
            const std::vector<SqlParam> params{{department}, {sex}, {std::to_string(++id)}};
            ASSERT_EQ(
                probe.execute(R"(INSERT INTO "表1" ("系", "性别", "身份证号") VALUES (?, ?, ?))",
                              params),
                1)
                << probe.SQLErrText;
        }
    }
    void TearDown() override { SQLCA().disconnect(); }

    test::OdbcSandbox sandbox;
    Transaction probe;
};

TEST_F(StatsCommandTest, PrintsTheTableAsTabSeparatedText) {
    const CliRun byDepartment = cli({"stats"});
    EXPECT_EQ(byDepartment.code, 0) << byDepartment.err;
    EXPECT_EQ(byDepartment.out, "系\t人数\n数学系\t2\n（空）\t1\n合计\t3\n");

    const CliRun two = cli({"stats", "--by", "系，性别"});
    EXPECT_EQ(two.code, 0) << two.err;
    EXPECT_EQ(two.out, "系＼性别\t男\t女\t合计\n数学系\t1\t1\t2\n（空）\t1\t0\t1\n合计\t2\t1\t3\n");
}

TEST_F(StatsCommandTest, WritesTheWorkbookWithATitleRowOwnerOnly) {
    const std::string path = (sandbox.dir() / "统计.xlsx").string();
    const CliRun r = cli({"stats", "--by", "性别,系", "--out", path});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "性别＼系\t数学系\t（空）\t合计\n男\t1\t1\t2\n女\t1\t0\t1\n合计\t2\t1\t3\n");

    const SheetRows sheet = readActiveSheet(path);
    ASSERT_TRUE(sheet.error.empty()) << sheet.error;
    std::vector<std::vector<std::string>> texts;
    for (const auto& row : sheet.rows) {
        texts.emplace_back();
        for (const Cell& c : row) texts.back().push_back(c.text);
    }
    const std::vector<std::vector<std::string>> expected{
        {"学生人数统计（按性别、系）", "", "", formatIsoDay(localToday())},
        {"性别＼系", "数学系", "（空）", "合计"},
        {"男", "1", "1", "2"},
        {"女", "1", "0", "1"},
        {"合计", "2", "1", "3"}};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(sheet.rows[2][1].kind, Cell::Kind::Number);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(StatsCommandTest, RefusesGroupingsItCannotCount) {
    struct Case {
        const char* by;
        const char* words;
    };
    for (const Case& c : {Case{"姓名", "不能按“姓名”统计"}, Case{"系,系", "重复"},
                          Case{"系,年级,性别", "最多按两列"}, Case{"", "不能按“”统计"}}) {
        const CliRun r = cli({"stats", "--by", c.by});
        EXPECT_EQ(r.code, 1) << c.by;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << c.by << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.by;
    }
}

}  // namespace
}  // namespace zor
