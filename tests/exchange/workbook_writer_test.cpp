// Exports student lists and reads the workbooks back with openpyxl, an
// independent reader, to check the layout, the cell types and formats, the
// widths, and that a failed export leaves an existing file alone.
#include "exchange/workbook_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "data/rows/row_buffer.h"
#include "data/tables/schema.h"
#include "exchange/student_import.h"
#include "exchange/workbook_reader.h"
#include "support/shell_command.h"
#include "support/student_row.h"

namespace zor {
namespace {

namespace fs = std::filesystem;

struct CellInfo {
    std::string type;  // openpyxl data_type: "s" for a string
    std::string format;
    std::string align;
    std::string value;
};

struct ColumnInfo {
    double width = 0;
    std::string format;
};

struct SheetInfo {
    int maxRow = 0;
    std::map<std::string, CellInfo> cells;      // by reference, "A1"; empty cells absent
    std::map<std::string, ColumnInfo> columns;  // by letter; columns left at the default absent
};

constexpr const char* kReadBackScript = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
def esc(v):
    return v.replace('\\', '\\\\').replace('\t', '\\t').replace('\n', '\\n').replace('\r', '\\r')
print('rows', ws.max_row, sep='\t')
for letter, d in sorted(ws.column_dimensions.items()):
    print('col', letter, d.width, d.number_format, sep='\t')
for row in ws.iter_rows():
    for c in row:
        if c.value is None:
            continue
        print('cell', c.coordinate, c.data_type, c.number_format,
              c.alignment.horizontal or '', esc(str(c.value)), sep='\t')
)";

std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out.push_back(s[i]);
            continue;
        }
        const char n = s[++i];
        out.push_back(n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n);
    }
    return out;
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> f;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = line.find('\t', from);
        f.push_back(line.substr(from, at - from));
        if (at == std::string::npos) return f;
        from = at + 1;
    }
}

// openpyxl comes with the distribution's Python; a user's own Python may lack it.
std::string pythonWithOpenpyxl() {
    return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

class WorkbookWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zor-writer-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        std::ofstream(dir_ / "read_back.py") << kReadBackScript;
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    SheetInfo readBack(const fs::path& workbook) {
        const std::string cmd = pythonWithOpenpyxl() + " '" + (dir_ / "read_back.py").string() +
                                "' '" + workbook.string() + "'";
        const test::ShellOutcome read = test::runShell(cmd);
        EXPECT_EQ(read.status, 0) << "openpyxl could not read " << workbook;
        const std::string& out = read.output;
        SheetInfo sheet;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            const auto f = splitTabs(line);
            if (f[0] == "rows") sheet.maxRow = std::stoi(f[1]);
            if (f[0] == "col") sheet.columns[f[1]] = {std::stod(f[2]), f[3]};
            if (f[0] == "cell") sheet.cells[f[1]] = {f[2], f[3], f[4], unescape(f[5])};
        }
        return sheet;
    }

    // Files in the folder other than the test's own script.
    std::vector<std::string> filesInFolder() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename() != "read_back.py") names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir_;
};

std::string cellRef(int column, int row) {
    return std::string(1, char('A' + column)) + std::to_string(row);
}

std::vector<Text> student(std::string name, std::string id) {
    return test::studentRow({{col::kDepartment, "计算机系"},
                             {col::kGrade, "2018级"},
                             {col::kName, std::move(name)},
                             {col::kPeopleId, std::move(id)},
                             {col::kBirthDate, "1990-03-07"},
                             {col::kEnrolMonth, "201809"},
                             {col::kGraduationMonth, "202207"},
                             {col::kYearsPaid, "4"}});
}

TEST_F(WorkbookWriterTest, WritesHeadersFormatsAndRowsOfTheExchangeLayout) {
    RowBuffer rows(col::kStudentCount);
    rows.appendRows({student("张三", "110101199003071234"), student("李四", "41010519900307123X")});
    const fs::path out = dir_ / "list.xlsx";
    ASSERT_EQ(exportStudents(rows, out), "");

    const SheetInfo sheet = readBack(out);
    EXPECT_EQ(sheet.maxRow, 3);
    const auto& columns = studentTable().columns;
    for (int c = 0; c < col::kStudentCount; ++c) {
        const std::string letter(columns[c].sheetColumn);
        ASSERT_TRUE(sheet.columns.count(letter)) << letter;
        EXPECT_EQ(sheet.columns.at(letter).format, "@") << letter;
        const CellInfo& head = sheet.cells.at(cellRef(c, 1));
        EXPECT_EQ(head.value, columns[c].name);
        EXPECT_EQ(head.type, "s");
        EXPECT_EQ(head.format, "@");
        // Only A1 is centred.
        EXPECT_EQ(head.align, c == 0 ? "center" : "") << letter;
        for (int r = 2; r <= 3; ++r) {
            const CellInfo& cell = sheet.cells.at(cellRef(c, r));
            EXPECT_EQ(cell.type, "s") << cellRef(c, r);
            EXPECT_EQ(cell.format, "@") << cellRef(c, r);
            EXPECT_EQ(cell.value, *rows.get(std::size_t(r - 2), c)) << cellRef(c, r);
        }
    }
}

TEST_F(WorkbookWriterTest, ValuesAreWrittenAsTheTextTheyHold) {
    struct Case {
        int column;
        Text value;
        Text expected;  // nullopt: the cell stays empty
    };
    const Case cases[] = {
        {col::kPeopleId, "110101199003071234", "110101199003071234"},
        {col::kPeopleId, "11010119900307123X", "11010119900307123X"},
        {col::kPeopleId, "110101900307123", "110101900307123"},
        {col::kSex, "9", "9"},  // the code, not "未说明性别"
        {col::kResidence, "0", "0"},
        {col::kName, "=1+1", "=1+1"},  // never a formula
        {col::kGrade, "0012", "0012"},
        {col::kAddress, "1E5", "1E5"},
        {col::kAddress, "TRUE", "TRUE"},
        {col::kName, "  张 三 ", "  张 三 "},
        {col::kName, "王䶮𬱖", "王䶮𬱖"},
        {col::kAddress, "金水区\n文化路", "金水区\n文化路"},
        {col::kBirthDate, "1990-03-07", "1990-03-07"},
        {col::kBirthDate, "1990-03-07 08:30:00", "1990-03-07"},
        {col::kDepartment, std::nullopt, std::nullopt},
        {col::kDepartment, "", std::nullopt},
    };
    std::vector<std::vector<Text>> rows;
    for (const Case& c : cases) {
        // Short rows: the cells after the last given one count as null.
        std::vector<Text> row(std::size_t(c.column) + 1);
        row[c.column] = c.value;
        rows.push_back(std::move(row));
    }
    const fs::path out = dir_ / "values.xlsx";
    ASSERT_EQ(exportStudents(rows, out), "");

    const SheetInfo sheet = readBack(out);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string ref = cellRef(c.column, int(i) + 2);
        SCOPED_TRACE(ref);
        const auto it = sheet.cells.find(ref);
        if (!c.expected) {
            EXPECT_EQ(it, sheet.cells.end());
            continue;
        }
        ASSERT_NE(it, sheet.cells.end());
        EXPECT_EQ(it->second.type, "s");
        EXPECT_EQ(it->second.format, "@");
        EXPECT_EQ(it->second.value, *c.expected);
    }
    // Only the cells given above were written, nothing beside them.
    std::size_t written = 0;
    for (const Case& c : cases) written += c.expected ? 1 : 0;
    EXPECT_EQ(sheet.cells.size(), written + col::kStudentCount);
}

TEST_F(WorkbookWriterTest, ColumnWidthsFitTheWidestCell) {
    struct Case {
        int column;
        std::string value;
        double width;  // characters of the default font
    };
    const Case cases[] = {
        {col::kDepartment, "", 4},                   // header "系" alone: the minimum
        {col::kName, "李a", 6},                      // the header "姓名" is wider
        {col::kPeopleId, "110101199003071234", 20},  // 18 narrow characters
        {col::kAddress, "河南省郑州市金水区文化路八十八号院三号楼", 42},  // 20 wide characters
        {col::kResidence, "1", 12},                          // header "户口所在地"
        {col::kGraduationMonth, std::string(300, 'x'), 80},  // capped
        {col::kGrade, "x\n2018级", 8},                       // the widest line, "2018级", counts
    };
    std::vector<std::vector<Text>> rows(1, std::vector<Text>(col::kStudentCount));
    for (const Case& c : cases)
        if (!c.value.empty()) rows[0][c.column] = c.value;
    const fs::path out = dir_ / "widths.xlsx";
    ASSERT_EQ(exportStudents(rows, out), "");

    const SheetInfo sheet = readBack(out);
    // The file stores the width plus the cell margin the format adds.
    const double margin = sheet.columns.at("A").width - 4;
    EXPECT_GT(margin, 0);
    EXPECT_LT(margin, 1);
    for (const Case& c : cases) {
        const std::string letter(1, char('A' + c.column));
        EXPECT_DOUBLE_EQ(sheet.columns.at(letter).width - margin, c.width) << letter;
    }
    // Column M holds nothing, so it keeps the default width.
    EXPECT_EQ(sheet.columns.count("M"), 0u);
}

// The erroneous list carries why each row was set apart in column M, as text;
// the import still reads A to L, so the file comes back as the same students.
TEST_F(WorkbookWriterTest, TheReasonsGoToColumnMAndTheImportLeavesThemOut) {
    RowBuffer rows(col::kStudentCount);
    rows.appendRows(
        {student("张三", "110101199003071234"), student("李四", "12345"), student("王五", "=1+1")});
    rows.setReason(1, "长度错误");
    rows.setReason(2, "=身份证号重复");
    const fs::path plain = dir_ / "plain.xlsx";
    const fs::path reasons = dir_ / "reasons.xlsx";
    ASSERT_EQ(exportStudents(rows, plain), "");
    ASSERT_EQ(exportStudents(rows, reasons, ExportLayout::StudentsAndReasons), "");

    EXPECT_FALSE(readBack(plain).cells.count("M1"));
    const SheetInfo sheet = readBack(reasons);
    EXPECT_EQ(sheet.cells.at("M1").value, "错误原因");
    EXPECT_FALSE(sheet.cells.count("M2"));  // no reason: an empty cell
    EXPECT_EQ(sheet.cells.at("M3").value, "长度错误");
    EXPECT_EQ(sheet.cells.at("M4").value, "=身份证号重复");
    EXPECT_EQ(sheet.cells.at("M4").type, "s");
    EXPECT_EQ(sheet.columns.at("M").format, "@");
    EXPECT_GE(sheet.columns.at("M").width, 8.0);

    const StudentImport back = importStudentFile(reasons.string());
    ASSERT_TRUE(back.error.empty()) << back.error;
    const StudentImport before = importStudentFile(plain.string());
    EXPECT_EQ(back.rows, before.rows);
    ASSERT_EQ(back.rows.size(), 3u);
    EXPECT_EQ(back.rows[1].size(), std::size_t(col::kStudentCount));
}

TEST_F(WorkbookWriterTest, AnEmptyListGivesTheHeaderRowAlone) {
    RowBuffer rows(col::kStudentCount);
    const fs::path out = dir_ / "empty.xlsx";
    ASSERT_EQ(exportStudents(rows, out), "");
    const SheetInfo sheet = readBack(out);
    EXPECT_EQ(sheet.maxRow, 1);
    EXPECT_EQ(sheet.cells.size(), std::size_t(col::kStudentCount));
    EXPECT_EQ(sheet.cells.at("L1").value, "缴费年限");
}

TEST_F(WorkbookWriterTest, ReplacesAnExistingFileKeepingItsPermissions) {
    const fs::path out = dir_ / "list.xlsx";
    std::ofstream(out) << "old contents";
    ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
    ASSERT_EQ(exportStudents({student("张三", "110101199003071234")}, out), "");

    EXPECT_EQ(readBack(out).cells.at("C2").value, "张三");
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"list.xlsx"});
}

// A new workbook holds the students' personal data: owner-only, whatever the
// umask lets through (Debian's 022, a lax 000, a strict 077).
TEST_F(WorkbookWriterTest, ANewFileIsOwnerOnlyWhateverTheUmask) {
    for (const mode_t umaskValue : {mode_t(022), mode_t(0), mode_t(077)}) {
        SCOPED_TRACE(umaskValue);
        const mode_t mask = ::umask(umaskValue);
        const fs::path out = dir_ / ("new-" + std::to_string(umaskValue) + ".xlsx");
        const std::string reason = exportStudents(std::vector<std::vector<Text>>{}, out);
        ::umask(mask);
        ASSERT_EQ(reason, "");
        struct stat st {};
        ASSERT_EQ(::stat(out.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

// The progress stops the export at a report of its choice: the old file stays
// and no temporary file is left; a progress that never stops changes nothing.
TEST_F(WorkbookWriterTest, AStoppedExportLeavesTheOldFile) {
    class StopAt : public ImportProgress {
      public:
        explicit StopAt(int report) : stopAt_(report) {}
        bool progress(std::size_t done, std::size_t total) override {
            reports.emplace_back(done, total);
            return int(reports.size()) != stopAt_;
        }
        std::vector<std::pair<std::size_t, std::size_t>> reports;

      private:
        int stopAt_;
    };
    RowBuffer rows(col::kStudentCount);
    const std::vector<std::vector<Text>> some(5000, student("张三", "110101199003071234"));
    rows.appendRows(some);
    const std::pair<std::size_t, std::size_t> midway{4096, 5000}, last{5000, 5000};
    struct Case {
        int stopAt;  // 0: never
        std::vector<std::pair<std::size_t, std::size_t>> reports;
    };
    for (const Case& c :
         std::vector<Case>{{1, {midway}}, {2, {midway, last}}, {0, {midway, last}}}) {
        SCOPED_TRACE(c.stopAt);
        const fs::path out = dir_ / "list.xlsx";
        std::ofstream(out) << "old contents";
        StopAt progress(c.stopAt);
        const std::string reason = exportStudents(rows, out, ExportLayout::Students, &progress);
        EXPECT_EQ(progress.reports, c.reports);
        EXPECT_EQ(filesInFolder(), std::vector<std::string>{"list.xlsx"});
        if (c.stopAt == 0) {
            EXPECT_EQ(reason, "");
            EXPECT_EQ(readBack(out).maxRow, 5001);
        } else {
            EXPECT_EQ(reason, kExportCancelled);
            EXPECT_EQ(slurp(out), "old contents");
        }
    }
}

TEST_F(WorkbookWriterTest, AFailedExportLeavesTheOldFileAndNoTemporaryFile) {
    const std::string oldContents = "the workbook that was there";
    struct Case {
        const char* what;
        std::function<fs::path(const fs::path& dir)> prepare;  // returns the target path
        std::vector<std::vector<Text>> rows;
        std::string reasonHas;
    };
    const auto existingFile = [&](const fs::path& dir) {
        std::ofstream(dir / "list.xlsx") << oldContents;
        return dir / "list.xlsx";
    };
    std::vector<Case> cases;
    cases.push_back({"one row over the limit", existingFile,
                     std::vector<std::vector<Text>>(kMaxExportRows + 1), "1048575"});
    cases.push_back({"invalid UTF-8", existingFile, {{Text("ok"), Text("\xff\xfe")}}, "UTF-8"});
    cases.push_back({"a cell too long for the format",
                     existingFile,
                     {{std::nullopt, std::nullopt, Text(std::string(32768, 'a'))}},
                     "32767"});
    cases.push_back({"folder missing",
                     [&](const fs::path& dir) {
                         existingFile(dir);
                         return dir / "missing" / "list.xlsx";
                     },
                     {student("张三", "110101199003071234")},
                     "文件夹不存在"});
    // The rename is the last step: a folder in the way makes it fail after
    // the whole workbook was written.
    cases.push_back({"a folder in the way",
                     [&](const fs::path& dir) {
                         existingFile(dir);
                         fs::create_directories(dir / "taken.xlsx" / "inside");
                         return dir / "taken.xlsx";
                     },
                     {student("张三", "110101199003071234")},
                     "“"});
    if (::geteuid() != 0) {  // the superuser writes into any folder
        cases.push_back({"folder not writable",
                         [&](const fs::path& dir) {
                             const fs::path p = existingFile(dir);
                             fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
                             return p;
                         },
                         {student("张三", "110101199003071234")},
                         "没有写入权限"});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path sub = dir_ / c.what;
        fs::create_directory(sub);
        const fs::path target = c.prepare(sub);
        const std::string reason = exportStudents(c.rows, target);
        fs::permissions(sub, fs::perms::owner_all, fs::perm_options::add);
        EXPECT_NE(reason.find(c.reasonHas), std::string::npos) << reason;
        EXPECT_EQ(slurp(sub / "list.xlsx"), oldContents);
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(sub)) left.push_back(e.path().filename());
        std::sort(left.begin(), left.end());
        EXPECT_TRUE(left == std::vector<std::string>{"list.xlsx"} ||
                    left == (std::vector<std::string>{"list.xlsx", "taken.xlsx"}))
            << left.size() << " files, first " << left.front();
    }
}

TEST_F(WorkbookWriterTest, AListAtTheRowLimitIsWritten) {
    const fs::path out = dir_ / "limit.xlsx";
    std::vector<std::vector<Text>> rows(kMaxExportRows);
    rows.back() = student("最后一名", "110101199003071234");
    ASSERT_EQ(exportStudents(rows, out), "");
    // The last row of the sheet holds the last student. (openpyxl would build a
    // million empty rows, so the sheet's XML is looked at directly.)
    const std::string cmd = pythonWithOpenpyxl() +
                            " -c \"import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile("
                            "sys.argv[1]).read('xl/worksheets/sheet1.xml'))\" '" +
                            out.string() + "'";
    const test::ShellOutcome read = test::runShell(cmd);
    EXPECT_EQ(read.status, 0);
    const std::string& xml = read.output;
    EXPECT_NE(xml.find("<dimension ref=\"A1:L1048576\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<c r=\"C1048576\" s=\"2\" t=\"inlineStr\"><is><t>最后一名</t>"),
              std::string::npos);
}

TEST_F(WorkbookWriterTest, TheImportReadsBackWhatWasExported) {
    std::vector<std::vector<Text>> rows;
    rows.push_back(student("张三", "110101199003071234"));
    rows.push_back(student("王䶮𬱖", "11010119900307123X"));
    rows.push_back(student("=1+1", "110101900307123"));
    auto& odd = rows.back();
    odd[col::kSex] = "9";
    odd[col::kGrade] = "0012";
    odd[col::kAddress] = "金水区\n文化路\t8号 _x000D_ a\x01b";
    odd[col::kResidence] = std::nullopt;
    odd[col::kBirthDate] = std::nullopt;
    odd[col::kYearsPaid] = "";  // comes back as null, like any empty cell
    std::vector<Text> sparse(col::kStudentCount);
    sparse[col::kGraduationMonth] = "202207";
    rows.push_back(sparse);
    rows.push_back(student("李四", "410105199003071235"));
    rows.back()[col::kBirthDate] = "2001-02-03 10:11:12";

    const fs::path out = dir_ / "round.xlsx";
    ASSERT_EQ(exportStudents(rows, out), "");
    const StudentImport back = importStudentFile(out);
    ASSERT_EQ(back.error, "");

    auto expected = rows;
    expected[2][col::kYearsPaid] = std::nullopt;
    expected[4][col::kBirthDate] = "2001-02-03";
    ASSERT_EQ(back.rows.size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r)
        for (int c = 0; c < col::kStudentCount; ++c)
            EXPECT_EQ(back.rows[r][c], expected[r][c]) << "row " << r << " column " << c;
    EXPECT_EQ(back.sourceLines, (std::vector<int>{2, 3, 4, 5, 6}));
}

// Texts that look like the format's escapes, or that the XML would change,
// come back from export and import exactly as they were.
TEST_F(WorkbookWriterTest, TrickyTextsSurviveExportAndImport) {
    const std::string tricky[] = {
        "_x0041_",          // an escape typed as text
        "_X0041_",          // capital X: no escape at all
        "_x005F_",          // the escaped underscore itself
        "_x005F_x0041_",    // an escaped escape
        "__x0041__",        // underscores around it
        "_x0041__x0042_",   // two in a row sharing nothing
        "_x0041_x0042_",    // two sharing an underscore
        "_x0041",           // no closing underscore
        "_x00410_",         // five digits
        "_xGGGG_ _x-123_",  // no hex digits
        "_xd83d__xde00_",   // surrogates in lower case
        "_x0000_",          // the escape of NUL
        "_x000D_\r",        // an escape of CR beside a real one
        "a\x01"
        "b\x1f"
        "_\x7f",                      // control characters
        "\r",                         // a lone carriage return
        "a\r\nb\n\rc",                // line ends of every kind
        "\t tab and  spaces ",        // leading and trailing white space
        " ",                          // a space alone
        "&amp; <b> \"q\" 'a' ]]>",    // XML's own characters
        "😀 䶮 𬱖",              // outside the BMP and GBK
        "x_x_x_",                     // underscores without escapes
        "_x0041\x01",                 // the escape of the control character closes it
        "_x0041\r\n",                 // so does that of a carriage return
        "\xEF\xBF\xBE \xEF\xBF\xBF",  // U+FFFE and U+FFFF, which XML cannot hold
    };
    std::vector<std::vector<Text>> rows;
    for (const std::string& t : tricky) {
        std::vector<Text> row(col::kStudentCount);
        row[col::kName] = t;
        row[col::kAddress] = "地址" + t;
        rows.push_back(std::move(row));
    }
    const fs::path out = dir_ / "tricky.xlsx";
    ASSERT_EQ(exportStudents(rows, out), "");
    const StudentImport back = importStudentFile(out);
    ASSERT_EQ(back.error, "");
    ASSERT_EQ(back.rows.size(), rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(back.rows[r][col::kName], rows[r][col::kName]) << "row " << r;
        EXPECT_EQ(back.rows[r][col::kAddress], rows[r][col::kAddress]) << "row " << r;
    }
}

}  // namespace
}  // namespace zor
