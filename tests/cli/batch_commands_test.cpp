// zor-cli's batch commands, run in-process with captured streams.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/store/transaction.h"
#include "exchange/student_import.h"
#include "support/cli_in_process.h"
#include "support/odbc_sandbox.h"
#include "support/temp_folder.h"
#include "support/zip_builder.h"

namespace zor {
namespace {

namespace fs = std::filesystem;

const std::string kProducers = std::string(ZOR_FIXTURES) + "/workbooks/producers";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The table the producer workbooks hold, without its header line.
std::string expectedRows() {
    // The first line is cut off by position: find gives the index of its newline and the rows
    // start one further. In a text without a newline, npos + 1 wraps to 0 and the whole text is
    // kept.
    const std::string tsv = readFile(kProducers + "/students-20.tsv");
    return tsv.substr(tsv.find('\n') + 1);
}

// Directory order is unspecified, so which workbook comes first may differ between machines. The
// tests can take whichever it is because the producer workbooks hold the same table. An empty
// result means none was found, and callers have to check for it.
std::string firstProducerWorkbook() {
    for (const auto& e : fs::directory_iterator(kProducers))
        if (e.path().extension() == ".xlsx") return e.path().string();
    return {};
}

// gtest builds a new fixture object for each test, so each one gets its own temporary folder and
// files written by one test are not seen by the next.
class BatchCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        workbook = firstProducerWorkbook();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // empty workbook path.
        ASSERT_FALSE(workbook.empty()) << "no producer workbook in " << kProducers;
    }
    std::string path(const char* name) const { return (dir / name).string(); }

    std::string workbook;
    test::TempFolder temp_{"zor-cli"};
    // Initialised from temp_, so it must stay declared below it: members are initialised in the
    // order of their declaration.
    const fs::path dir = temp_.path();
};

TEST_F(BatchCommandsTest, ImportWritesTheRowsBelowTheHeader) {
    const test::CliOutcome r = test::runCliInProcess({"import", workbook});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, expectedRows());
}

TEST_F(BatchCommandsTest, UnreadableFilesExitWithTwoAndAReason) {
    // The first four bytes are those of a zip entry, so the file looks like a workbook at its
    // start and fails only when its contents are read. The second path is never created; both
    // cases must end in the same exit code and message prefix.
    std::ofstream(path("broken.xlsx"), std::ios::binary) << "PK\x03\x04 not really a zip";
    for (const std::string& file : {path("broken.xlsx"), path("missing.xlsx")}) {
        const test::CliOutcome r = test::runCliInProcess({"import", file});
        EXPECT_EQ(r.code, 2) << file;
        EXPECT_NE(r.err.find("导入失败："), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

// Formats zor does not read are named, with the way to an xlsx, and exit with 2.
TEST_F(BatchCommandsTest, UnreadFormatsAreRefusedByNameWithTheWayToAnXlsx) {
    const std::string other = std::string(ZOR_FIXTURES) + "/workbooks/other-formats/";
    // Shared by the .et and .ett cases, since one message names both endings.
    const std::string wps =
        "是 WPS 表格文件（.et/.ett），无法读取（请在 WPS 表格中用“另存为”选择 xlsx "
        "格式保存后再导入）";
    const std::string numbers =
        "是 Apple Numbers 表格（.numbers），无法读取（请在 Numbers 中用“文件 > 导出为 > Excel”存成 "
        "xlsx 后再导入）";
    struct Case {
        const char* file;
        std::string says;
    } cases[] = {
        {"students.xlsb",
         "是 Excel 二进制工作簿（.xlsb），无法读取（请在 Excel 中用“另存为”选择“Excel "
         "工作簿(*.xlsx)”保存后再导入）"},
        {"students.et", wps},
        {"template.ett", wps},
        {"students.numbers", numbers},
        {"package.numbers", numbers},
    };
    for (const auto& c : cases) {
        const test::CliOutcome r = test::runCliInProcess({"import", other + c.file});
        EXPECT_EQ(r.code, 2) << c.file;
        // The whole error text is compared, with the path exactly as it was passed in, so an extra
        // line or a shortened file name fails the test.
        EXPECT_EQ(r.err, "导入失败：文件“" + other + c.file + "”" + c.says + "\n");
        EXPECT_TRUE(r.out.empty()) << c.file;
    }
}

TEST_F(BatchCommandsTest, ExportThenImportGivesTheSameRows) {
    // Both rows have twelve fields. The "\\t" in the address is a backslash and a t, the written
    // form of a tab inside a cell, and must come back as such. In the second row the empty fields
    // must keep their places, and "=1+1" must return as that text and not as a formula's result.
    const std::string rows =
        "计算机系\t2020级\t张三\t1\t000000199001010018\t1990-01-01\t202009\t"
        "202407\t郑州市\\t一号\t1\t0\t4\n"
        "\t\t=1+1\t\t00000019991231002X\t\t\t\t\t\t\t\n";
    const test::CliOutcome exported = test::runCliInProcess({"export", path("out.xlsx")}, rows);
    ASSERT_EQ(exported.code, 0) << exported.err;
    const test::CliOutcome imported = test::runCliInProcess({"import", path("out.xlsx")});
    EXPECT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(imported.out, rows);
}

// Rows under a merged range come out as the window imports them, although the
// range is only read after them; fields longer than the output block whole.
// What the window imports from the file, as zor-cli import writes it.
std::string windowImportAsTsv(const std::string& file) {
    std::string expected;
    // Both this path and the command start from the same file, so a test that compares them needs
    // no hand-written rows. A change to the command's output format has to be made here too.
    for (const auto& row : importStudentFile(file).rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c) expected += '\t';
            // A cell without a value and an empty cell both become an empty field, so the
            // comparison cannot tell them apart.
            for (char ch : row[c].value_or("")) {
                // Tabs and line ends inside a cell would otherwise be read as the end of a field
                // or row. The backslash is escaped as well, so that a cell holding a backslash and
                // a t differs from one holding a tab.
                if (ch == '\t')
                    expected += "\\t";
                else if (ch == '\n')
                    expected += "\\n";
                else if (ch == '\r')
                    expected += "\\r";
                else if (ch == '\\')
                    expected += "\\\\";
                else
                    expected += ch;
            }
        }
        expected += '\n';
    }
    return expected;
}

TEST_F(BatchCommandsTest, ImportGivesWhatTheWindowImports) {
    // The long field is quoted, ends in a tab and an a, and is followed by one more column. This
    // shows that escaping still works at the far end of a long field and that the field after it
    // is not lost.
    const std::string longField(700000, 'x');
    std::ofstream(path("long.csv"), std::ios::binary)
        << "系,年级,姓名\n计算机系,\"" << longField << "\ta\",尾\n";
    for (const std::string& file :
         {std::string(ZOR_FIXTURES) + "/workbooks/handmade.xlsx", path("long.csv")}) {
        const std::string expected = windowImportAsTsv(file);
        const test::CliOutcome r = test::runCliInProcess({"import", file});
        EXPECT_EQ(r.code, 0) << r.err;
        // The sizes are compared first because a difference in them is short to print. The texts
        // are compared inside EXPECT_TRUE so that a failure does not print hundreds of thousands
        // of characters.
        EXPECT_EQ(r.out.size(), expected.size()) << file;
        EXPECT_TRUE(r.out == expected) << file;
    }
}

// A sheet long enough to be read in blocks, its merged ranges after the rows
// (or none): the rows read before the look for them has answered wait and come
// out whole and in order, with the merged cells emptied as the window empties them
// (a row left without a value dropped, escaped text kept in the rest of a row),
// also when the sheet holds its rows from the last to the first.
TEST_F(BatchCommandsTest, ALongSheetComesOutAsTheWindowImportsIt) {
    const std::string header = "<row r=\"1\"><c t=\"inlineStr\"><is><t>系</t></is></c></row>";
    std::vector<std::string> students;
    // Row 1 is the header, so rows 2 to 40001 are 40000 students. The name's length varies with r
    // % 40, which keeps the rows from having one fixed size, and odd rows end in a tab and a
    // backslash so that escaping is needed throughout the sheet.
    for (int r = 2; r <= 40001; ++r) {
        const std::string n = std::to_string(r);
        students.push_back("<row r=\"" + n + "\"><c r=\"A" + n +
                           "\" t=\"inlineStr\"><is><t>计算机系</t></is></c>" + "<c r=\"B" + n +
                           "\" t=\"inlineStr\"><is><t>" + std::to_string(2015 + r % 8) +
                           "级</t></is></c><c r=\"C" + n + "\" t=\"inlineStr\"><is><t>学生" + n +
                           std::string(static_cast<std::size_t>(r % 40), 'x') +
                           (r % 2 ? "\t\\" : "") + "</t></is></c></row>");
    }
    // A merged range keeps its top left cell and empties the others. A2:A5 clears A3 to A5;
    // B100:C102 leaves rows 101 and 102 with column A alone; A7:C8 covers the whole of row 8,
    // which is then dropped; C40000:C40001 reaches the very last row.
    const std::string merges =
        R"(<mergeCells count="4"><mergeCell ref="A2:A5"/><mergeCell ref="B100:C102"/>)"
        R"(<mergeCell ref="A7:C8"/><mergeCell ref="C40000:C40001"/></mergeCells>)";
    // The pairs are merged and lastFirst: no ranges, ranges after rows in rising order, and ranges
    // after rows in falling order. Each variant is written to a file of its own.
    for (const auto& [merged, lastFirst] : {std::pair{false, false}, {true, false}, {true, true}}) {
        SCOPED_TRACE(std::to_string(merged) + std::to_string(lastFirst));
        std::string rows = header;
        if (lastFirst)
            for (auto it = students.rbegin(); it != students.rend(); ++it) rows += *it;
        else
            for (const std::string& row : students) rows += row;
        const std::string file = path(lastFirst ? "reversed.xlsx"
                                      : merged  ? "merged.xlsx"
                                                : "plain.xlsx");
        ASSERT_TRUE(test::writeZip(
            file, test::oneSheetWorkbook("xl/worksheets/sheet1.xml",
                                         "<worksheet><sheetData>" + rows + "</sheetData>" +
                                             (merged ? merges : "") + "</worksheet>")));
        const std::string expected = windowImportAsTsv(file);
        // Row 8 is the one row whose three cells are all emptied, so the merged sheets give 39999
        // lines and the plain one 40000. This checks the expected text itself before the command
        // is measured against it, and stops here if the sheet was not read as planned.
        ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), merged ? 39999 : 40000);
        EXPECT_EQ(expected.starts_with("计算机系\t"), true);
        // Row 3 shows whether the ranges took effect. Its grade is 2015 + 3 % 8 = 2018 and its
        // name starts with 学生3; with A3 emptied its line starts with a tab. In the plain sheet
        // every line starts with 计算机系, so the text is not found.
        EXPECT_EQ(expected.find("\n\t2018级\t学生3") != std::string::npos, merged);
        const test::CliOutcome r = test::runCliInProcess({"import", file});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out.size(), expected.size());
        EXPECT_TRUE(r.out == expected);
    }
}

TEST_F(BatchCommandsTest, MalformedEscapesAreRefused) {
    // The input holds a backslash followed by q, which is none of the escapes. The message must
    // name the line, counted from 1, and no workbook may be left at the target path.
    const test::CliOutcome r = test::runCliInProcess({"export", path("out.xlsx")}, "a\\qb\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("第1行"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(path("out.xlsx")));
}

TEST_F(BatchCommandsTest, CheckSplitsRowsAndWritesBothLists) {
    const test::CliOutcome r =
        test::runCliInProcess({"check", workbook, "--today", "2026-12-22", "--correct",
                               path("c.xlsx"), "--errors", path("e.xlsx")});
    ASSERT_EQ(r.code, 3) << r.err;  // the workbooks hold invalid numbers on purpose
    int rows = 0, correct = 0, erroneous = 0;
    // sscanf returns 3 only if the words between the numbers match as well, so this also checks
    // the wording of the line. It is fatal because the counts are used below.
    ASSERT_EQ(
        std::sscanf(r.out.c_str(), "rows %d correct %d erroneous %d", &rows, &correct, &erroneous),
        3)
        << r.out;
    EXPECT_EQ(rows, 20);
    EXPECT_EQ(correct + erroneous, 20);
    EXPECT_GT(erroneous, 0);

    // The two lists are read back through import, which leaves out the header, so the number of
    // newlines is the number of rows.
    const test::CliOutcome good = test::runCliInProcess({"import", path("c.xlsx")});
    const test::CliOutcome bad = test::runCliInProcess({"import", path("e.xlsx")});
    EXPECT_EQ(std::count(good.out.begin(), good.out.end(), '\n'), correct);
    EXPECT_EQ(std::count(bad.out.begin(), bad.out.end(), '\n'), erroneous);

    // The erroneous rows come in the order the window lists them: by identity number.
    std::vector<std::string> ids;
    std::istringstream lines(bad.out);
    for (std::string line; std::getline(lines, line);) {
        // Each step moves just past the next tab, so after four steps at stands on the fifth
        // field, the identity number. In "a\tb\tc\td\tID" it goes 2, 4, 6, 8.
        std::size_t at = 0;
        for (int field = 0; field < 4; ++field) at = line.find('\t', at) + 1;
        ids.push_back(line.substr(at, line.find('\t', at) - at));
    }
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));

    // Checking the correct rows again finds nothing more to set apart.
    EXPECT_EQ(test::runCliInProcess({"check", path("c.xlsx"), "--today", "2026-12-22"}).code, 0);

    // An unreadable file gives 2 and no counts, which keeps it apart from 3, the status for a file
    // that was read but has erroneous rows.
    const test::CliOutcome unreadable = test::runCliInProcess({"check", path("missing.xlsx")});
    EXPECT_EQ(unreadable.code, 2);
    EXPECT_TRUE(unreadable.out.empty());
    EXPECT_NE(unreadable.err.find("导入失败："), std::string::npos) << unreadable.err;
}

TEST_F(BatchCommandsTest, TheProgramItselfExitsWithTheCommandsStatus) {
    const std::string out = path("out.txt"), err = path("err.txt");
    // Runs the built program through the shell. Both output files are overwritten on each call, so
    // readFile afterwards sees the latest run, and input from /dev/null keeps the program from
    // waiting for a terminal.
    auto status = [&](const std::string& args) {
        const std::string cmd =
            std::string(ZOR_CLI_PATH) + " " + args + " >" + out + " 2>" + err + " </dev/null";
        const int rc = std::system(cmd.c_str());
        // std::system returns a wait status and not the exit code, which has to be taken out with
        // the macros. The -1 for an abnormal end equals none of the expected codes.
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    EXPECT_EQ(status("import '" + workbook + "'"), 0);
    EXPECT_EQ(readFile(out), expectedRows());
    EXPECT_EQ(status("import '" + path("missing.xlsx") + "'"), 2);
    EXPECT_TRUE(readFile(out).empty());
    EXPECT_NE(readFile(err).find("missing.xlsx"), std::string::npos) << readFile(err);
    EXPECT_EQ(status("check '" + workbook + "' --today 2026-12-22"), 3);
    // rfind with position 0 can match only at the very start, so a result of 0 means that the text
    // has this prefix.
    EXPECT_EQ(readFile(out).rfind("rows 20 correct ", 0), 0u) << readFile(out);
    EXPECT_EQ(status("check"), 1);
}

TEST_F(BatchCommandsTest, UsageErrorsExitWithOne) {
    // The date has the right form but names a thirteenth month, so it is refused as a usage error
    // although the workbook is readable.
    EXPECT_EQ(test::runCliInProcess({"check", workbook, "--today", "2026-13-01"}).code, 1);
    EXPECT_EQ(test::runCliInProcess({"check"}).code, 1);
    EXPECT_EQ(test::runCliInProcess({"no-such-command"}).code, 1);
}

TEST(DataSourceCommands, LoadAndDumpNeedTheDataSource) {
    test::OdbcSandbox sandbox;  // an empty odbc.ini: zor was never started here
    const test::CliOutcome r = test::runCliInProcess({"dump"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("请先"), std::string::npos) << r.err;
}

TEST(DataSourceCommands, LoadStoresTheCorrectRowsAndDumpListsThem) {
    test::OdbcSandbox sandbox;
    Transaction probe;
    // The data source must exist before load runs, since the data commands refuse to work without
    // it.
    ASSERT_TRUE(sandbox.provisionAndConnect(probe));
    const std::string workbook = firstProducerWorkbook();

    const test::CliOutcome load =
        test::runCliInProcess({"load", workbook, "--today", "2026-12-22", "--errors",
                               (sandbox.dir() / "e.xlsx").string()});
    ASSERT_EQ(load.code, 3) << load.err;
    int rows = 0, correct = 0, erroneous = 0;
    ASSERT_EQ(std::sscanf(load.out.c_str(), "rows %d correct %d erroneous %d", &rows, &correct,
                          &erroneous),
              3);
    // The number saved must equal the number found correct: the erroneous rows are set apart and
    // do not stop the others from being stored.
    EXPECT_NE(load.out.find("saved " + std::to_string(correct)), std::string::npos) << load.out;

    const test::CliOutcome dump = test::runCliInProcess({"dump"});
    ASSERT_EQ(dump.code, 0) << dump.err;
    // dump writes one line for each student and no header, so the newline count can be compared
    // with correct directly.
    EXPECT_EQ(std::count(dump.out.begin(), dump.out.end(), '\n'), correct);

    // A second load of the same file stores nothing twice: every correct row is
    // now already stored and set apart, and the save of no rows succeeds.
    const test::CliOutcome again =
        test::runCliInProcess({"load", workbook, "--today", "2026-12-22"});
    EXPECT_EQ(again.code, 3) << again.err;
    // All 20 rows are now erroneous: those that were so before, and those that the first load
    // stored. The unchanged dump below shows that the table was left alone.
    EXPECT_NE(again.out.find("correct 0 erroneous 20"), std::string::npos) << again.out;
    EXPECT_EQ(test::runCliInProcess({"dump"}).out, dump.out);
    // Disconnects while the sandbox still exists; the sandbox goes when the test's scope ends.
    SQLCA().disconnect();
}

// dump lists the students as the student list does: by 系, 年级, 姓名 in a
// dictionary's order, whatever the database's order of texts.
TEST(DataSourceCommands, DumpWritesTheDictionaryOrder) {
    test::OdbcSandbox sandbox;
    Transaction db;
    ASSERT_TRUE(sandbox.provisionAndConnect(db));
    // The rows are chosen so that other orders give another result. By code point 外 (5916) comes
    // before 数 (6570) and 计 (8BA1), and 张 (5F20) before 欧 (6B27). By pronunciation it is ji, shu,
    // wai and ou before zhang, which is the reverse in both cases. The order of insertion differs
    // too.
    ASSERT_GE(db.execute(R"(INSERT INTO "表1" ("系", "年级", "姓名", "身份证号") VALUES
                ('外国语学院', '2023', '张三', '1'), ('数学系', '2023', '张三', '2'),
                ('数学系', '2023', '欧阳明月', '3'), ('计算机科学与技术系', '2023', '张三', '4'))"),
              0)
        << db.SQLErrText;
    db.disconnect();
    const test::CliOutcome dump = test::runCliInProcess({"dump"});
    ASSERT_EQ(dump.code, 0) << dump.err;
    std::vector<std::string> order;
    std::istringstream lines(dump.out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t dept = line.find('\t');
        const std::size_t grade = line.find('\t', dept + 1);
        const std::size_t name = line.find('\t', grade + 1);
        // The grade is the same in all four rows, so the department and the name are enough to
        // identify each one.
        order.push_back(line.substr(0, dept) + " " + line.substr(grade + 1, name - grade - 1));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"计算机科学与技术系 张三", "数学系 欧阳明月",
                                               "数学系 张三", "外国语学院 张三"}));
    SQLCA().disconnect();
}

TEST(DataSourceCommands, BackupCopiesTheDatabaseBesideItOrWhereAsked) {
    test::OdbcSandbox sandbox;
    Transaction probe;
    ASSERT_TRUE(sandbox.provisionAndConnect(probe));
    ASSERT_GE(probe.execute(R"(INSERT INTO "表2" ("系") VALUES ('数学系'))"), 0);
    // The empty path stands for a call without a folder, which must use zor-backup beside the
    // database. The other folder has a name outside ASCII and is not created by the test, so the
    // command has to make it.
    for (const fs::path& folder : {fs::path(), sandbox.dir() / "u盘"}) {
        SCOPED_TRACE(folder.string());
        std::vector<std::string> args{"backup"};
        if (!folder.empty()) args.push_back(folder.string());
        const test::CliOutcome r = test::runCliInProcess(args);
        ASSERT_EQ(r.code, 0) << r.err;
        ASSERT_EQ(r.out.rfind("backup ", 0), 0u) << r.out;
        // The line is "backup ", seven characters, then the path and a newline. Taking size - 8
        // characters from position 7 drops both ends.
        const fs::path made = r.out.substr(7, r.out.size() - 8);
        EXPECT_EQ(made.parent_path(), folder.empty() ? sandbox.dir() / "zor-backup" : folder);
        // An SQLite database file starts with this text. The row is then looked for in the raw
        // bytes, which works because SQLite stores short texts unpacked, so the copy need not be
        // opened.
        EXPECT_EQ(readFile(made.string()).rfind("SQLite format 3", 0), 0u);
        EXPECT_NE(readFile(made.string()).find("数学系"), std::string::npos);
    }
    SQLCA().disconnect();
}

}  // namespace
}  // namespace zor

namespace zor {
namespace {

// journal lists what the loads stored, oldest first under a header line, by
// day and by number on demand.
TEST(DataSourceCommands, JournalListsWhatWasStored) {
    test::OdbcSandbox sandbox;
    Transaction probe;
    ASSERT_TRUE(sandbox.provisionAndConnect(probe));
    const test::CliOutcome load =
        test::runCliInProcess({"load", firstProducerWorkbook(), "--today", "2026-12-22"});
    ASSERT_EQ(load.code, 3) << load.err;
    int rows = 0, correct = 0, erroneous = 0;
    ASSERT_EQ(std::sscanf(load.out.c_str(), "rows %d correct %d erroneous %d", &rows, &correct,
                          &erroneous),
              3);
    const test::CliOutcome all = test::runCliInProcess({"journal"});
    ASSERT_EQ(all.code, 0) << all.err;
    ASSERT_EQ(all.out.rfind("序号\t时间\t操作员\t操作\t身份证号\t原系\t", 0), 0u) << all.out;
    std::vector<std::string> lines;
    std::istringstream in(all.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // One entry for each stored student and one header line; the erroneous rows of the load leave
    // no entry.
    ASSERT_EQ(lines.size(), std::size_t(correct) + 1);
    EXPECT_NE(lines[1].find("\t新增\t"), std::string::npos) << lines[1];
    // The identity number is the column right after the operation, so the search result is moved
    // on by the marker's length and the field is cut at the next tab.
    const std::size_t at = lines[1].find("\t新增\t") + std::string("\t新增\t").size();
    const std::string number = lines[1].substr(at, lines[1].find('\t', at) - at);
    const test::CliOutcome one = test::runCliInProcess({"journal", "--id", number});
    // Two lines are the header and a single entry, since this number was stored once. A day far
    // ahead leaves the header alone, and 30 February is refused even though 2024 is a leap year.
    EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 2) << one.out;
    const test::CliOutcome later = test::runCliInProcess({"journal", "--since", "2999-01-01"});
    EXPECT_EQ(std::count(later.out.begin(), later.out.end(), '\n'), 1) << later.out;
    EXPECT_EQ(test::runCliInProcess({"journal", "--since", "2024-02-30"}).code, 1);
    SQLCA().disconnect();
}

}  // namespace
}  // namespace zor
