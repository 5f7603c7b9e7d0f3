// zor-cli reading lists whose header names the columns: the mapping it tells,
// --columns, and the reasons the erroneous list carries in column M.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "data/store/transaction.h"
#include "exchange/workbook_reader.h"
#include "support/cli_process.h"
#include "support/odbc_sandbox.h"
#include "support/temp_folder.h"

namespace zor {
namespace {

// Runs zor-cli as a separate process on lists whose columns are titled or ordered differently, and
// compares exit code, standard output and standard error with fixed text. Import results are
// checked as tab-separated rows of twelve fields, whatever the order in the source. The error
// workbooks that check and load write are read back cell by cell through the SheetTexts sink, so
// both commands are held to one layout by the same helper.
const std::string kLists = std::string(ZOR_FIXTURES) + "/workbooks/mapped-lists";

// Eleven of the twelve fields: the last, 缴费年限, is left for each test to append, "\t\n" where it is
// not imported and "\t3\n" where the list gives 3.
const std::string kZhang =
    "计算机系\t2024级\t张伟\t1\t410105200503010017\t2005-03-"
    "01\t202409\t202707\t郑州市金水路1号\t1\t0";
const std::string kLi =
    "外语系\t2024级\t李娜\t2\t410105200607150022\t2006-07-15\t202409\t202707\t开封市\t0\t1";

// Every cell text of the workbook's active sheet, row by row.
class SheetTexts : public SheetSink {
  public:
    bool row(std::uint32_t, std::span<Cell> cells) override {
        rows.emplace_back();
        for (const Cell& c : cells) rows.back().push_back(c.text);
        return true;
    }
    std::vector<std::vector<std::string>> rows;
};

// A read fault is recorded with EXPECT because ASSERT cannot be used in a function that returns a
// value; the rows gathered up to then are still returned.
std::vector<std::vector<std::string>> sheetOf(const std::filesystem::path& path) {
    SheetTexts texts;
    EXPECT_TRUE(readActiveSheet(path.string(), texts).fault.empty());
    return texts.rows;
}

// A list in another order with one student whose number is wrong.
void writeListWithAWrongNumber(const std::filesystem::path& path) {
    // The temporary stream closes at the end of this statement, so the file is complete before
    // zor-cli opens it. The two numbers differ only in the last digit: 410105200503010017 has the
    // right check digit, so the same number ending in 8 must fail.
    std::ofstream(path) << "序号,姓名,身份证号码,性别,院系,年级,出生年月,入学时间,毕业时间,住址,"
                           "户籍,低保,缴费年限\n"
                           "1,张伟,410105200503010017,男,计算机系,2024级,2005-03-01,202409,"
                           "202707,郑州市,郑州,否,3\n"
                           "2,王五,410105200503010018,男,计算机系,2024级,2005-03-01,202409,"
                           "202707,郑州市,郑州,否,3\n";
}

TEST(ColumnsOption, ImportTellsTheMappingByNamesOnStandardError) {
    test::TempFolder dir;
    const test::CliOutcome titled =
        test::runZorCli({"import", kLists + "/title_and_synonyms.xlsx"}, dir.path());
    ASSERT_EQ(titled.code, 0) << titled.err;
    EXPECT_EQ(titled.out, kZhang + "\t\n" + kLi + "\t\n");
    // The nth entry is the sheet column that feeds the nth field: F feeds 系, G feeds 年级, and the
    // closing "-" leaves 缴费年限 blank.
    EXPECT_NE(titled.err.find("跳过前 2 行（--columns F,G,C,D,E,H,I,J,K,L,M,-）"),
              std::string::npos)
        << titled.err;
    EXPECT_NE(titled.err.find("  系 ← F 列“院系”\n"), std::string::npos) << titled.err;
    EXPECT_NE(titled.err.find("  缴费年限 ← 不导入\n"), std::string::npos) << titled.err;

    // The export's own layout reads by position and says nothing.
    const auto exported = dir / "export.xlsx";
    // A fixed --today keeps the outcome of the check from depending on the day the test runs.
    ASSERT_EQ(test::runZorCli({"check", kLists + "/reordered.csv", "--today", "2026-12-22",
                               "--correct", exported.string()},
                              dir.path())
                  .code,
              0);
    const test::CliOutcome again = test::runZorCli({"import", exported.string()}, dir.path());
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(again.out, kZhang + "\t3\n" + kLi + "\t3\n");
}

TEST(ColumnsOption, ColumnsGivenByHandWinAndWrongOnesAreNamed) {
    test::TempFolder dir;
    const std::string list = kLists + "/reordered.csv";
    // 家庭住址 left out, 系 and 年级 swapped.
    const test::CliOutcome byHand =
        test::runZorCli({"import", list, "--columns", "d,c,A,E,B,L,K,J,-,F,G,H"}, dir.path());
    ASSERT_EQ(byHand.code, 0) << byHand.err;
    EXPECT_EQ(
        byHand.out.substr(0, byHand.out.find('\n')),
        "2024级\t计算机系\t张伟\t1\t410105200503010017\t2005-03-01\t202409\t202707\t\t1\t0\t3");
    EXPECT_NE(byHand.err.find("按 --columns 导入"), std::string::npos) << byHand.err;

    const struct {
        const char* columns;
        const char* says;
    } wrong[] = {
        {"A,B,C", "现在是 3 项"},
        {"A,B,C,D,E,F,G,H,I,J,K,#", "第 12 项（缴费年限）“#”不是列字母"},
        {"A,B,C,D,E,F,G,H,I,J,K,B", "B 列同时给了“年级”和“缴费年限”"},
    };
    for (const auto& w : wrong) {
        SCOPED_TRACE(w.columns);
        // Both commands must refuse the mapping before any row reaches standard output.
        for (const char* command : {"import", "check"}) {
            const test::CliOutcome r =
                test::runZorCli({command, list, "--columns", w.columns}, dir.path());
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find(w.says), std::string::npos) << r.err;
        }
    }
}

// Expects the heading row and the one refused student, with the reason at index 12, the thirteenth
// column. It returns void because ASSERT needs that; a failed ASSERT leaves only this helper, not
// the calling test.
void expectReasonsInColumnM(const std::filesystem::path& errors) {
    const auto sheet = sheetOf(errors);
    ASSERT_EQ(sheet.size(), 2u);
    ASSERT_EQ(sheet[0].size(), 13u);
    EXPECT_EQ(sheet[0][12], "错误原因");
    EXPECT_EQ(sheet[1][2], "王五");
    ASSERT_EQ(sheet[1].size(), 13u);
    EXPECT_EQ(sheet[1][12], "校验位不正确");
}

TEST(ColumnsOption, CheckErrorsCarryTheirReasonsInColumnM) {
    test::TempFolder dir;
    writeListWithAWrongNumber(dir / "list.csv");
    const test::CliOutcome r =
        test::runZorCli({"check", (dir / "list.csv").string(), "--today", "2026-12-22", "--errors",
                         (dir / "e.xlsx").string()},
                        dir.path());
    // Exit code 3 goes with a run that finished but set rows aside; 1 is what a refused mapping
    // gives above.
    ASSERT_EQ(r.code, 3) << r.err;
    EXPECT_NE(r.out.find("correct 1 erroneous 1"), std::string::npos) << r.out;
    expectReasonsInColumnM(dir / "e.xlsx");
    // The list with its reasons reads back as the twelve columns.
    const test::CliOutcome back =
        test::runZorCli({"import", (dir / "e.xlsx").string()}, dir.path());
    EXPECT_EQ(back.err, "");
    // Cutting at "\t4101" leaves the fields before the identity number. 男 in the source list comes
    // back as 1.
    EXPECT_EQ(back.out.substr(0, back.out.find("\t4101")), "计算机系\t2024级\t王五\t1");
}

TEST(ColumnsOption, LoadErrorsCarryTheirReasonsInColumnM) {
    test::OdbcSandbox sandbox;
    Transaction probe;
    ASSERT_TRUE(sandbox.provisionAndConnect(probe));
    writeListWithAWrongNumber(sandbox.dir() / "list.csv");
    const test::CliOutcome r =
        test::runZorCli({"load", (sandbox.dir() / "list.csv").string(), "--today", "2026-12-22",
                         "--errors", (sandbox.dir() / "e.xlsx").string()},
                        sandbox.dir());
    EXPECT_EQ(r.code, 3) << r.err;
    // The correct student is saved although the other is refused, and the exit code is still 3.
    EXPECT_NE(r.out.find("correct 1 erroneous 1\nsaved 1"), std::string::npos) << r.out << r.err;
    expectReasonsInColumnM(sandbox.dir() / "e.xlsx");
    // Locals are destroyed in reverse order, so probe goes before the sandbox that connected it;
    // its connection is ended here while both still exist.
    probe.disconnect();
}

}  // namespace
}  // namespace zor
