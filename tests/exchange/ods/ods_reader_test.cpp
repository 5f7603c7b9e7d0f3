// OpenDocument spreadsheets as LibreOffice writes them: the active table,
// repeated rows and cells, spans and their covered cells, comments, spaces
// and paragraphs, formats that pad with zeros, dates and booleans.
#include <gtest/gtest.h>

#include "exchange/import_formats.h"
#include "exchange/ods/ods_reader.h"
#include "exchange/student_import.h"
#include "exchange/workbook_reader.h"

namespace zor {
namespace {

const std::string kFile = ZOR_FIXTURES "/workbooks/ods/students.template.ods";

TEST(OdsReader, TheActiveTableAsASpreadsheetShowsIt) {
    EXPECT_EQ(recogniseFormat(kFile)->read, &readOdsActiveSheet);
    SheetRows sheet = readActiveSheet(kFile);
    ASSERT_EQ(sheet.error, "");
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < sheet.rows.size(); ++i) {
        std::string line = std::to_string(sheet.sheetRows[i]) + ":";
        for (const Cell& c : sheet.rows[i])
            line += (c.kind == Cell::Kind::Empty ? "<>" : c.text) + "|";
        rows.push_back(line);
    }
    EXPECT_EQ(rows,
              (std::vector<std::string>{
                  "1:系|年级|姓名|性别|身份证号|出生日期|入学年月|毕业年月|家庭住址|户口所在地|"
                  "低保标志|缴费年限|",
                  "2:计算机系|2024|张 华|02|460105200008155664|2000-08-15|202409|202707|"
                  "海口市\n龙华区  1号|0|1|3|",
                  "3:数学系|2024|李四|01|11010519491231002X|1949-12-31|202409|<>|北京市|1|FALSE|6|",
                  "4:<>|2024|王五|01|120101200101026716|2001-01-02|010101|<>|<>|<>|<>|<>|4|",
                  "7:重复的行|<>|<>|x|",
                  "8:重复的行|<>|<>|x|",
              }));
    EXPECT_EQ(sheet.rows[1][5].kind, Cell::Kind::Date);
}

TEST(OdsReader, LoadsAsStudents) {
    StudentImport students = importStudentFile(kFile);
    ASSERT_EQ(students.error, "");
    EXPECT_EQ(students.sourceLines, (std::vector<int>{2, 3, 4, 7, 8}));
    EXPECT_EQ(students.rows[2][0], std::nullopt);  // under the span of 数学系
    EXPECT_EQ(students.rows[2][6], Text("010101"));
    EXPECT_EQ(students.rows[1][5], Text("1949-12-31"));
}

}  // namespace
}  // namespace zor
