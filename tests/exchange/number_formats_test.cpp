// Numbers as their formats show them in workbooks of the writers met in the
// field: zero-padding formats give their digits, other formats the number.
#include <gtest/gtest.h>

#include "exchange/workbook_reader.h"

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
    for (const char* file : {"padded.openpyxl.xlsx", "padded.xlwt.xls"}) {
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

}  // namespace
}  // namespace zor
