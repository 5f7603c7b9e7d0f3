// Numbers as their formats show them in workbooks of the writers met in the
// field: zero-padding formats give their digits, other formats the number.
#include <gtest/gtest.h>

#include "data/tables/schema.h"
#include "exchange/student_import.h"
#include "exchange/workbook_reader.h"
#include "validation/batch_check.h"

namespace zor {
namespace {

const std::string kDir = ZOR_FIXTURES "/workbooks/number-formats/";

std::vector<std::string> rowsOf(const std::string& file) {
    SheetRows sheet = readActiveSheet(kDir + file);
    EXPECT_EQ(sheet.error, "") << file;
    std::vector<std::string> out;
    for (std::size_t i = 1; i < sheet.rows.size(); ++i) {
        std::string line;
        for (const Cell& c : sheet.rows[i]) line += c.text + "|";
        out.push_back(line);
    }
    return out;
}

TEST(NumberFormats, ZeroPaddingFormatsShowTheirDigits) {
    for (const char* file : {"padded.openpyxl.xlsx", "padded.xlwt.xls", "padded.gnumeric.ods"}) {
        const std::vector<std::string> rows = rowsOf(file);
        ASSERT_EQ(rows.size(), 2u) << file;
        // The identity number stored as a number is checked apart.
        EXPECT_TRUE(rows[0].starts_with("计算机系|2024|张华|02|46010520000815")) << file;
        EXPECT_TRUE(rows[0].ends_with("|2000-08-15|202409|202707|海口市|0|1|3|")) << file;
        EXPECT_EQ(rows[1],
                  "数学系|0024|李四|01|11010519491231002X|1949-12-31|010101|07|北京市|1|0|2.5|")
            << file;
    }
}

TEST(NumberFormats, AnIdentityNumberStoredAsANumberIsNamedSoByTheCheck) {
    // Each writer keeps its own count of significant digits: the number loads
    // as the digits the cell holds and fails, and the reason says what happened.
    struct Case {
        const char* file;
        const char* loaded;
        std::size_t erroneous;
    } cases[] = {{"padded.xlwt.xls", "460105200008156000", 1},
                 {"padded.openpyxl.xlsx", "460105200008155600", 1},
                 {"padded.gnumeric.ods", "460105200008155600", 1}};
    for (const Case& c : cases) {
        RowBuffer rows(col::kStudentCount), erroneous(col::kStudentCount);
        ASSERT_EQ(importStudentsInto(kDir + c.file, rows).fault, "") << c.file;
        ASSERT_EQ(rows.rowCount(), 2u) << c.file;
        EXPECT_EQ(rows.get(0, col::kPeopleId), TextView(c.loaded)) << c.file;
        EXPECT_EQ(rows.reason(0), kReasonIdStoredAsNumber) << c.file;
        EXPECT_EQ(rows.reason(1), "") << c.file;  // a text cell
        runBatchCheck(rows, erroneous, TextSet{}, Date{2024, 6, 1});
        ASSERT_EQ(erroneous.rowCount(), c.erroneous) << c.file;
        EXPECT_EQ(erroneous.reason(0), kReasonIdStoredAsNumber);
    }
    // A number that kept all its digits passes, and the note goes.
    RowBuffer rows(col::kStudentCount), erroneous(col::kStudentCount);
    const std::vector<TextView> fields = {
        "计算机系", "2024", "张华", "2", "460105200008155664", "2000-08-15", "202409", "202707",
        "海口市",   "0",    "1",    "3"};
    rows.appendRow(fields, 2);
    rows.setReason(0, std::string(kReasonIdStoredAsNumber));
    runBatchCheck(rows, erroneous, TextSet{}, Date{2024, 6, 1});
    EXPECT_EQ(erroneous.rowCount(), 0u);
    EXPECT_EQ(rows.reason(0), "");
}

}  // namespace
}  // namespace zor
