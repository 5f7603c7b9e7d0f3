// The files web systems give for "导出 Excel" (an HTML table, an XML
// Spreadsheet 2003 file, both named .xls): read as a spreadsheet shows them,
// and as students.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/text/text_codec.h"

#include "exchange/html/html_reader.h"
#include "exchange/import_formats.h"
#include "exchange/spreadsheetml/spreadsheetml_reader.h"
#include "exchange/student_import.h"
#include "exchange/workbook_reader.h"

namespace zor {
namespace {

const std::string kDir = ZOR_FIXTURES "/workbooks/web-exports/";

// Each row as "ROW:cell|cell|", empty cells as "<>".
std::vector<std::string> rowsOf(const std::string& file) {
    SheetRows sheet = readActiveSheet(kDir + file);
    EXPECT_EQ(sheet.error, "") << file;
    std::vector<std::string> out;
    for (std::size_t i = 0; i < sheet.rows.size(); ++i) {
        std::string line = std::to_string(sheet.sheetRows[i]) + ":";
        for (const Cell& c : sheet.rows[i])
            line += (c.kind == Cell::Kind::Empty ? "<>" : c.text) + "|";
        out.push_back(line);
    }
    return out;
}

const char* const kHeader =
    "1:系|年级|姓名|性别|身份证号|出生日期|入学年月|毕业年月|家庭住址|户口所在地|低保标志|"
    "缴费年限|";

TEST(WebExports, EachIsReadByItsOwnReader) {
    for (const char* file : {"students.sheetjs-html.xls", "students.template-gbk-html.xls"})
        EXPECT_EQ(recogniseFormat(kDir + file)->read, &readHtmlTable) << file;
    for (const char* file :
         {"students.sheetjs-xml2003.xls", "students.template-gb2312-xml2003.xls"})
        EXPECT_EQ(recogniseFormat(kDir + file)->read, &readSpreadsheetXml) << file;
}

TEST(WebExports, TheLibrariesTablesAsASpreadsheetShowsThem) {
    const std::vector<std::string> expected = {
        kHeader,
        "2:计算机系|2024|张华𬱖|2|460105200008155664|2000-08-15|202409|202707|海口市 & "
        "龙华区 "
        "<12> "
        "号|0|1|3|",
        "3:数学系|2024|李四|1|11010519491231002X|1949-12-31|202409|202707|北京市朝阳区|1|0|6|",
    };
    EXPECT_EQ(rowsOf("students.sheetjs-html.xls"), expected);
    EXPECT_EQ(rowsOf("students.sheetjs-xml2003.xls"), expected);
}

TEST(WebExports, AGbkPageFromATemplate) {
    // The first table with rows, past a script's, a comment's and an empty
    // one; white space collapsed, &nbsp; kept, <br> and <p> as line breaks;
    // rowspan and colspan merged like merged cells; a row of blanks is none.
    EXPECT_EQ(rowsOf("students.template-gbk-html.xls"),
              (std::vector<std::string>{
                  kHeader,
                  "2:计算机系|2024|张 华|2|460105200008155664|2000-08-15|202409|202707|"
                  "海口市 龙华区\n滨海大道&1号|0|1|3|",
                  "3:<>|2024|李四|1|11010519491231002X|1949/12/31|202409|<>|北京市\n朝阳区|1|0|6|",
              }));
}

TEST(WebExports, AGb2312XmlSpreadsheetFromATemplate) {
    // The active sheet, rich text as its characters, the comment left out,
    // dates as dates, ss:Index gaps, MergeDown and MergeAcross emptied.
    EXPECT_EQ(
        rowsOf("students.template-gb2312-xml2003.xls"),
        (std::vector<std::string>{
            kHeader,
            "2:计算机系|2024|张华|2|460105200008155664|2000-08-15|202409|202707|海口市\n龙华区|"
            "<>|1|3|",
            "4:<>|2024|李四|1|11010519491231002X|1949-12-31|202409|<>|<>|1|FALSE|",
        }));
}

TEST(WebExports, ACsvWhoseNumbersAreFormulasGivingText) {
    EXPECT_EQ(
        rowsOf("students.formula-text.gbk.csv"),
        (std::vector<std::string>{
            kHeader,
            "2:计算机系|2024|张华|2|460105200008155664|2000-08-15|202409|202707|海口市|0|1|3|",
            "3:数学系|2024|李四|1|11010519491231002X|1949-12-31|202409|202707|北京市|1|0|6|",
        }));
}

// Saved as "Unicode" (UTF-16 with its byte order mark), as some exports are.
TEST(WebExports, InUtf16) {
    for (const char* file : {"students.sheetjs-html.xls", "students.sheetjs-xml2003.xls"}) {
        std::ifstream in(kDir + file, std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(in), {}};
        if (const std::size_t at = text.find("encoding=\"UTF-8\""); at != std::string::npos)
            text.replace(at, 16, "encoding=\"UTF-16\"");
        std::string utf16;
        for (std::size_t i = 0; i < text.size();) {
            char32_t cp = 0;
            const std::size_t n = decodeUtf8At(text, i, cp);
            ASSERT_GT(n, 0u);
            i += n;
            auto unit = [&](std::uint32_t u) {
                utf16.push_back(static_cast<char>(u & 0xFF));
                utf16.push_back(static_cast<char>(u >> 8));
            };
            if (cp >= 0x10000) {
                unit(0xD800 + ((cp - 0x10000) >> 10));
                unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                unit(cp);
            }
        }
        const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                           ("zor-utf16-" + std::to_string(::getpid()) + ".xls");
        std::ofstream(path, std::ios::binary) << "\xFF\xFE" << utf16;
        SheetRows sheet = readActiveSheet(path.string());
        EXPECT_EQ(sheet.error, "") << file;
        ASSERT_EQ(sheet.rows.size(), 3u) << file;
        EXPECT_EQ(sheet.rows[1][2].text, "张华𬱖") << file;
        std::filesystem::remove(path);
    }
}

TEST(WebExports, LoadAsStudents) {
    StudentImport html = importStudentFile(kDir + "students.template-gbk-html.xls");
    ASSERT_EQ(html.error, "");
    ASSERT_EQ(html.rows.size(), 2u);
    EXPECT_EQ(html.rows[1][2], Text("李四"));
    EXPECT_EQ(html.rows[1][5], Text("1949-12-31"));
    EXPECT_EQ(html.rows[1][0], std::nullopt);  // under the rowspan
    StudentImport xml = importStudentFile(kDir + "students.template-gb2312-xml2003.xls");
    ASSERT_EQ(xml.error, "");
    ASSERT_EQ(xml.rows.size(), 2u);
    EXPECT_EQ(xml.sourceLines, (std::vector<int>{2, 4}));
    EXPECT_EQ(xml.rows[0][4], Text("460105200008155664"));
}

}  // namespace
}  // namespace zor
