// Importing students: the same twenty students from every producer, the
// mapping rules on typed values, the sheet shapes and the refused files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "data/tables/schema.h"
#include "exchange/student_import.h"
#include "support/shared_workbooks.h"
#include "support/zip_builder.h"

namespace zor {
namespace {

const std::string kData = ZOR_FIXTURES "/workbooks/";

// Reads the expected rows. An empty field becomes null, so the table cannot express an empty text.
// A file that cannot be opened gives no rows, and the size check of the caller then fails.
std::vector<std::vector<Text>> readTsv(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::vector<Text>> rows;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::vector<Text> row;
        std::stringstream fields(line);
        std::string f;
        while (std::getline(fields, f, '\t')) row.push_back(f.empty() ? Text() : Text(f));
        // getline yields no field after a trailing tab, so rows ending in empty fields come out
        // short and are filled up with nulls.
        row.resize(col::kStudentCount);
        rows.push_back(row);
    }
    return rows;
}

// Joins a row into one text, so that a failed comparison prints the whole row. Null shows as
// "<null>" and stays distinct from an empty text.
std::string show(const std::vector<Text>& row) {
    std::string out;
    for (const auto& f : row) out += (f ? *f : "<null>") + "|";
    return out;
}

// The parameter is a file name below producers/.
class ProducerImport : public ::testing::TestWithParam<const char*> {};

// Compares each producer's file with the same table, so whatever differs comes from the format or
// its reader and not from the data.
TEST_P(ProducerImport, HoldsTheTwentyStudentsFieldForField) {
    auto expected = readTsv(kData + "producers/students-20.tsv");
    std::string file = GetParam();
    // The dots on both sides keep this from matching the gb18030 file, which must hold the
    // character itself.
    if (file.find(".gbk.") != std::string::npos) {
        // GBK has no 𬱖: the producer wrote "?" in its place.
        for (auto& row : expected)
            if (row[col::kName] && row[col::kName]->find("𬱖") != std::string::npos)
                row[col::kName] = std::string("张华?");
    }
    StudentImport got = importStudentFile(kData + "producers/" + file);
    ASSERT_EQ(got.error, "");
    // The loop indexes both lists by i, so unequal sizes must stop the test first.
    ASSERT_EQ(got.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(show(got.rows[i]), show(expected[i])) << "row " << i + 2;
        EXPECT_EQ(got.sourceLines[i], int(i) + 2);
    }
}

// Each name runs as a test of its own. A file added here must hold the same twenty students as the
// table. The two HTML files carry an .xls name.
INSTANTIATE_TEST_SUITE_P(
    Producers, ProducerImport,
    ::testing::Values("students-20.libreoffice.xlsx", "students-20.libreoffice.xls",
                      "students-20.libreoffice.utf8.csv", "students-20.libreoffice.gbk.csv",
                      "students-20.libreoffice.gb18030.csv", "students-20.openpyxl.xlsx",
                      "students-20.openpyxl-writeonly.xlsx", "students-20.xlsxwriter.xlsx",
                      "students-20.xlsxwriter-constmem.xlsx", "students-20.libxlsxwriter.xlsx",
                      "students-20.libxlsxwriter-constmem.xlsx", "students-20.exceljs.xlsx",
                      "students-20.exceljs-stream.xlsx", "students-20.sheetjs.xlsx",
                      "students-20.sheetjs.xls", "students-20.libreoffice.ods",
                      "students-20.sheetjs.ods", "students-20.gnumeric.ods",
                      "students-20.gnumeric-html.xls", "students-20.libreoffice-html.xls"));

TEST(StudentImport, RareCharactersSurviveEveryWorkbookFormat) {
    // "𬱖" lies outside the Basic Multilingual Plane: it takes a surrogate pair in UTF-16 and four
    // bytes in UTF-8, so code that assumes one unit per character would break it.
    for (const char* file :
         {"students-20.libreoffice.xlsx", "students-20.sheetjs.xls", "students-20.openpyxl.xlsx"}) {
        StudentImport got = importStudentFile(kData + "producers/" + file);
        std::string names;
        // Names are searched as one text, so the test does not depend on which row holds the
        // character. A failed import leaves the text empty and fails both checks.
        for (const auto& r : got.rows) names += r[col::kName].value_or("");
        EXPECT_NE(names.find("䶮"), std::string::npos) << file;
        EXPECT_NE(names.find("𬱖"), std::string::npos) << file;
    }
}

// Returns the first row with this name, or null. The pointer leads into imp.rows, so the import
// must outlive it and stay unchanged.
const std::vector<Text>* byName(const StudentImport& imp, const std::string& name) {
    for (const auto& r : imp.rows)
        if (r[col::kName] == name) return &r;
    return nullptr;
}

// Each case names a row by its student and one field of it. An expected nullopt means the import
// must store null, not an empty text or the unreadable original.
TEST(StudentImport, TypedValuesBecomeTheTextsAPersonSees) {
    StudentImport got = importStudentFile(kData + "typed_values.xlsx");
    ASSERT_EQ(got.error, "");
    struct Case {
        const char* name;
        int column;
        Text expected;
    } cases[] = {
        // numbers where digits were meant: digits as stored, no ".0"
        {"数字", col::kGrade, "2018"},
        {"数字", col::kPeopleId, "460105200008155600"},  // the sheet lost the last digits
        {"数字", col::kEnrolMonth, "201809"},
        {"数字", col::kGraduationMonth, "202207"},
        {"数字", col::kResidence, "0"},
        {"数字", col::kYearsPaid, "4"},
        {"数字", col::kBirthDate, "2000-08-15"},
        // a date cell with a Chinese format, months typed as 2018/9
        {"年月", col::kBirthDate, "2001-05-14"},
        {"年月", col::kEnrolMonth, "201809"},
        {"年月", col::kGraduationMonth, "202207"},
        // birth dates typed as text
        {"横线", col::kBirthDate, "2005-03-01"},
        {"斜线", col::kBirthDate, "2005-03-01"},
        {"点", col::kBirthDate, "2005-03-01"},
        {"连写", col::kBirthDate, "2005-03-01"},
        {"汉字", col::kBirthDate, "2005-03-01"},
        {"数字日期", col::kBirthDate, "2005-03-01"},
        {"乱写", col::kBirthDate, std::nullopt},  // no date: the row stays, the date is null
        {"小数", col::kBirthDate, std::nullopt},
        {"小数", col::kResidence, "0.3"},
        {"小数", col::kLowIncome, "-3"},
    };
    for (const auto& c : cases) {
        const auto* row = byName(got, c.name);
        // The next line dereferences the pointer, so a missing row has to end the test.
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ((*row)[std::size_t(c.column)], c.expected) << c.name << " column " << c.column;
    }
    // The cases name ten different students. Rows whose date could not be read are among them and
    // must not be dropped.
    EXPECT_EQ(got.rows.size(), 10u);
}

TEST(StudentImport, SheetShapes) {
    struct Case {
        const char* file;
        std::vector<int> lines;
    } cases[] = {
        {"header_only.xlsx", {}},          {"empty_sheet.xlsx", {}},
        {"active_second_sheet.xlsx", {2}}, {"date1904.xlsx", {2}},
        {"gaps_and_wide.xlsx", {2, 4, 6}},  // empty and formatted-only rows skipped
    };
    for (const auto& c : cases) {
        StudentImport got = importStudentFile(kData + c.file);
        EXPECT_EQ(got.error, "") << c.file;
        EXPECT_EQ(got.sourceLines, c.lines) << c.file;
        EXPECT_EQ(got.rows.size(), c.lines.size()) << c.file;
        for (const auto& r : got.rows)
            EXPECT_EQ(r.size(), std::size_t(col::kStudentCount)) << c.file;
    }
}

TEST(StudentImport, ActiveSheetAnd1904Dates) {
    StudentImport second = importStudentFile(kData + "active_second_sheet.xlsx");
    ASSERT_EQ(second.rows.size(), 1u);
    EXPECT_EQ(second.rows[0][col::kName], "第二页");
    EXPECT_EQ(second.rows[0][col::kBirthDate], "2000-08-15");
    // The 1904 date system starts 1462 days after the 1900 one. Counted from the wrong start, this
    // date would come out as 1998-01-01.
    StudentImport mac = importStudentFile(kData + "date1904.xlsx");
    ASSERT_EQ(mac.rows.size(), 1u);
    EXPECT_EQ(mac.rows[0][col::kBirthDate], "2002-01-02");
}

TEST(StudentImport, FewerFieldsLeaveNullsAndMoreAreIgnored) {
    StudentImport got = importStudentFile(kData + "gaps_and_wide.xlsx");
    ASSERT_EQ(got.rows.size(), 3u);
    EXPECT_EQ(show(got.rows[0]),
              "外语系|<null>|空格|<null>|460105200008155664|<null>|<null>|<null>|<null>|<null>|<"
              "null>|<null>|");
    EXPECT_EQ(got.rows[1][col::kYearsPaid], "4");
    EXPECT_EQ(got.rows[1][col::kBirthDate], "2001-05-14");
    EXPECT_EQ(got.rows[2][col::kName], "隔行");
}

TEST(StudentImport, TextFilesInEveryEncoding) {
    // The same student in GBK and in both byte orders of UTF-16 must give one identical UTF-8 row.
    for (const char* file : {"students.gbk.csv", "students.utf16le.txt", "students.utf16be.csv"}) {
        StudentImport got = importStudentFile(kData + file);
        ASSERT_EQ(got.error, "") << file;
        ASSERT_EQ(got.rows.size(), 1u) << file;
        EXPECT_EQ(show(got.rows[0]),
                  "外语系|2018级|文本|2|460105200008155664|2000-08-15|201809|202207|海口市|0|1|4|")
            << file;
    }
}

TEST(StudentImport, QuotedCsv) {
    StudentImport got = importStudentFile(kData + "quoted.csv");
    ASSERT_EQ(got.error, "");
    ASSERT_EQ(got.rows.size(), 3u);
    EXPECT_EQ(show(got.rows[0]),
              "外语系|2018级|引号\"名\"|2|4601052000081556,64|2000-08-15|201809|202207|"
              "海口市\n秀英区|0|1|4|");
    EXPECT_EQ(got.sourceLines, (std::vector<int>{2, 4, 5}));
    EXPECT_EQ(got.rows[2][0], "未闭合,引号");
}

// A refusal must name the full path, so the user knows which file is meant, and carry the reason.
// It brings no rows and does not count as cancelled, which callers could otherwise mistake for the
// user's own choice.
void expectRefused(const std::filesystem::path& file, const char* fault) {
    const std::string path = file.string();
    StudentImport got = importStudentFile(path);
    EXPECT_NE(got.error.find(path), std::string::npos) << got.error;
    EXPECT_NE(got.error.find(fault), std::string::npos) << got.error;
    EXPECT_TRUE(got.rows.empty()) << path;
    EXPECT_FALSE(got.cancelled) << path;
}

TEST(StudentImport, DamagedFilesAreRefusedWithTheirName) {
    // Only a telling fragment of each message is compared, which leaves the rest of the wording
    // free to change.
    struct Case {
        const char* file;
        const char* fault;  // part of the message
    } cases[] = {
        {"truncated.xlsx", "不完整"},
        {"bad_xml.xlsx", "不是正确的 XML"},
        {"missing_sheet.xlsx", "xl/worksheets/sheet1.xml"},
        {"bomb.xlsx", "压缩炸弹"},
        {"not_workbook.xls", "不是 Excel 工作簿"},
        {"binary.csv", "不是文本文件"},
        {"no_such_file.xlsx", "无法打开"},
    };
    for (const auto& c : cases) expectRefused(kData + c.file, c.fault);
}

// OpenDocument spreadsheets were refused with a hint; they are read now
// (tests/exchange/ods), and a damaged one is refused with its name.
TEST(StudentImport, ADamagedOpenDocumentIsRefusedWithItsName) {
    // The process id keeps test processes running at the same time from writing to one another's
    // file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("zor-" + std::to_string(::getpid()) + ".ods"))
            .string();
    // The zip itself is intact and only the XML breaks off inside a tag, so the reader gets as far
    // as parsing and the message has to name that part.
    ASSERT_TRUE(test::writeZip(path, {{"content.xml", "<office:document-content><table:table"}}));
    expectRefused(path, "content.xml");
    std::filesystem::remove(path);
}

// A CSV of n students in a temporary file.
class TempStudents {
  public:
    // Writes the header and n rows with the first three columns only. The stream closes at the end
    // of the constructor, so the file is complete before path() is handed out. The name depends on
    // the process alone, so only one such object may exist at a time.
    explicit TempStudents(int n) {
        path_ = std::filesystem::temp_directory_path() /
                ("zor-import-" + std::to_string(::getpid()) + ".csv");
        std::ofstream out(path_, std::ios::binary);
        out << "系,年级,姓名\n";
        for (int i = 0; i < n; ++i) out << "外语系,2018级,学生" << i << "\n";
    }
    // Also runs when an ASSERT leaves the test early.
    ~TempStudents() { std::filesystem::remove(path_); }
    std::string path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

// Records what the import reports and asks it to stop once a given count is reached.
class CountingProgress : public ImportProgress {
  public:
    // SIZE_MAX as the limit lets the import run to its end.
    explicit CountingProgress(std::size_t cancelAt) : cancelAt_(cancelAt) {}
    bool progress(std::size_t done, std::size_t total) override {
        ++calls;
        lastDone = done;
        lastTotal = total;
        // False cancels. With a limit of 2000 the first report of 2000 or more does so, wherever
        // the reader's reporting steps fall.
        return done < cancelAt_;
    }
    int calls = 0;
    std::size_t lastDone = 0, lastTotal = 0;

  private:
    std::size_t cancelAt_;
};

TEST(StudentImport, ReportsProgressAndCanBeCancelled) {
    TempStudents file(5000);
    CountingProgress watch(SIZE_MAX);
    StudentImport all = importStudentFile(file.path(), &watch);
    EXPECT_EQ(all.rows.size(), 5000u);
    EXPECT_GT(watch.calls, 3);
    // The header is counted as well: 5000 students and one header line make 5001, and the last
    // report must reach the total.
    EXPECT_EQ(watch.lastDone, 5001u);
    EXPECT_EQ(watch.lastTotal, 5001u);

    CountingProgress cancel(2000);
    StudentImport stopped = importStudentFile(file.path(), &cancel);
    // Cancelling is not an error, and the rows read up to then are discarded instead of being
    // returned as a partial list.
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(stopped.error, "");
    EXPECT_TRUE(stopped.rows.empty());
    // Shows that reading really stopped early and did not just throw away its result at the end.
    EXPECT_LT(cancel.lastDone, 5000u);
}

// A date needs a four-digit year, a month and a day that exist: 2004-02-29 passes and 2005-02-29
// does not. Surrounding spaces and a time of day are dropped, but any other trailing character,
// even a ninth digit, makes the text no date.
TEST(StudentImport, TypedDates) {
    struct Case {
        const char* text;
        const char* expected;  // nullptr: no date
    } cases[] = {
        {"2005-03-01", "2005-03-01"},
        {"2005/3/1", "2005-03-01"},
        {"2005.03.01", "2005-03-01"},
        {"20050301", "2005-03-01"},
        {" 2005-3-1 ", "2005-03-01"},
        {"2005年3月1日", "2005-03-01"},
        {"2005-03-01 00:00:00", "2005-03-01"},
        {"2004-02-29", "2004-02-29"},
        {"2005-02-29", nullptr},
        {"20051301", nullptr},
        {"05-03-01", nullptr},
        {"2005-03", nullptr},
        {"2005-03-01x", nullptr},
        {"", nullptr},
        {"三月一日", nullptr},
        {"200503011", nullptr},
    };
    for (const auto& c : cases) {
        auto d = parseTypedDate(c.text);
        if (!c.expected) {
            EXPECT_FALSE(d) << c.text;
        } else {
            // The day is dereferenced below, which needs a value.
            ASSERT_TRUE(d) << c.text;
            EXPECT_EQ(formatIsoDay(*d), c.expected) << c.text;
        }
    }
}

// The students of a file as each way of reading gives them: collected, appended
// to a buffer that already holds a row, and (where the file streams) one by one.
struct ThreeReads {
    StudentImport collected;
    // Needs the student column count from the start, as appended rows are checked against the
    // collected ones field by field.
    RowBuffer buffer{col::kStudentCount};
    std::vector<std::vector<Text>> streamed;
    std::vector<int> streamedLines;
};

// Gathers streamed students into a ThreeReads, which must outlive the sink because only a
// reference is kept.
class Collect : public StudentSink {
  public:
    explicit Collect(ThreeReads& out) : out_(out) {}
    bool student(std::span<const TextView> fields, int line) override {
        std::vector<Text> row;
        // The fields arrive as views. Copying them into texts lets the rows be compared after the
        // read has ended.
        for (const TextView& f : fields) row.push_back(toText(f));
        out_.streamed.push_back(std::move(row));
        out_.streamedLines.push_back(line);
        return true;
    }

  private:
    ThreeReads& out_;
};

// Takes the collected list as the standard and holds the other two ways of reading against it. The
// caller states whether the file streams, so a file silently changing from one path to the other
// fails as well.
void expectTheSameStudents(const std::string& path, bool streams) {
    SCOPED_TRACE(path);
    ThreeReads r;
    r.collected = importStudentFile(path);
    ASSERT_EQ(r.collected.error, "");
    const std::vector<TextView> earlier(col::kStudentCount, std::string_view("早先"));
    // A row already present, with a line number no file here uses, shows that the import appends
    // and leaves earlier rows alone. It also shifts the imported rows by one, hence i + 1 below.
    r.buffer.appendRow(earlier, 99);
    ASSERT_EQ(importStudentsInto(path, r.buffer).fault, "");
    ASSERT_EQ(r.buffer.rowCount(), r.collected.rows.size() + 1);
    EXPECT_EQ(r.buffer.sourceLine(0), 99);
    for (std::size_t i = 0; i < r.collected.rows.size(); ++i) {
        EXPECT_EQ(show(r.buffer.rowValues(i + 1)), show(r.collected.rows[i])) << "row " << i;
        EXPECT_EQ(r.buffer.sourceLine(i + 1), r.collected.sourceLines[i]);
        // Imported rows count as new and filled in, unlike the bare New of an inserted empty row.
        EXPECT_EQ(r.buffer.state(i + 1), RowState::NewModified);
    }
    ASSERT_EQ(studentsStream(path), streams);
    // Files that cannot stream have been compared in both remaining ways by now.
    if (!streams) return;
    Collect sink(r);
    ASSERT_EQ(readStudents(path, sink).fault, "");
    EXPECT_EQ(r.streamed, r.collected.rows);
    EXPECT_EQ(r.streamedLines, r.collected.sourceLines);
}

TEST(StudentImport, EveryWayOfReadingGivesTheSameStudents) {
    // In an .xlsx sheet the merged ranges stand after the rows, yet they decide which cells are
    // blank. A row can be passed on at once only if no such range can still come.
    const struct {
        const char* file;
        bool streams;  // no merged range can follow the rows
    } cases[] = {
        {"handmade.xlsx", false},  // A7:B8 merged
        {"gaps_and_wide.xlsx", true},
        {"quoted.csv", true},
        {"students.utf16le.txt", true},
        {"producers/students-20.libreoffice.xls", false},
        {"producers/students-20.libxlsxwriter-constmem.xlsx", true},
    };
    for (const auto& c : cases) expectTheSameStudents(kData + c.file, c.streams);
}

TEST(StudentImport, ARowThatMergedRangesLeaveEmptyGoes) {
    // A2:B3 merged: B2 and the whole of row 3 lie under it.
    const std::string sheet =
        "<worksheet><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>系</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>甲</t></is></c>"
        "<c r=\"B2\" t=\"inlineStr\"><is><t>留</t></is></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>残</t></is></c>"
        "<c r=\"B3\" t=\"inlineStr\"><is><t>残</t></is></c></row>"
        "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>乙</t></is></c></row>"
        "</sheetData><mergeCells><mergeCell ref=\"A2:B3\"/></mergeCells></worksheet>";
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("zor-merged-" + std::to_string(::getpid()) + ".xlsx"))
                                 .string();
    ASSERT_TRUE(test::writeZip(path, test::oneSheetWorkbook("xl/sheet.xml", sheet)));
    // The merge must rule out streaming: rows 2 and 3 would otherwise be passed on before the
    // range that empties their cells is known.
    expectTheSameStudents(path, false);
    const StudentImport got = importStudentFile(path);
    // Row 3 lies wholly under the range and vanishes, but row 4 keeps its number and is not
    // renumbered to 3.
    EXPECT_EQ(got.sourceLines, (std::vector<int>{2, 4}));
    ASSERT_EQ(got.rows.size(), 2u);
    EXPECT_EQ(got.rows[0][0], "甲");
    // Only the top left cell of a merged range keeps its value, so the text stored in B2 is
    // dropped.
    EXPECT_EQ(got.rows[0][1], std::nullopt);
    std::filesystem::remove(path);
}

// Also when the fault lies behind rows already read: GBK text that breaks off
// in its last line.
TEST(StudentImport, AFailedImportAppendsNothing) {
    const std::string gbk = (std::filesystem::temp_directory_path() /
                             ("zor-broken-" + std::to_string(::getpid()) + ".csv"))
                                .string();
    // The last byte is the first half of a two-byte character, so decoding fails only after two
    // complete lines. The temporary stream closes at the end of this statement, before the file is
    // read.
    std::ofstream(gbk, std::ios::binary) << "\xCF\xB5,a\n\xCF\xB5,b\n\xCF\xB5,\xCF";
    for (const std::string& file : {kData + "truncated.xlsx", gbk}) {
        RowBuffer rows(col::kStudentCount);
        // An existing row shows whether a failed import leaves the buffer as it was: still one
        // row, still in its first state.
        rows.insertRow();
        const ReadOutcome failed = importStudentsInto(file, rows);
        EXPECT_NE(failed.fault, "") << file;
        EXPECT_EQ(rows.rowCount(), 1u) << file;
        EXPECT_EQ(rows.state(0), RowState::New);
        EXPECT_TRUE(importStudentFile(file).rows.empty()) << file;
    }
    std::filesystem::remove(gbk);
}

}  // namespace
}  // namespace zor
