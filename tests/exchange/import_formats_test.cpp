// The table of import formats: formats zor cannot read are refused by their
// content whatever the file is named, every refusal says how to get an xlsx,
// and the dialog and the help offer the formats that are read.
#include "exchange/import_formats.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "exchange/student_import.h"
#include "support/temp_folder.h"

namespace zor {
namespace {

namespace fs = std::filesystem;
const fs::path kOther = ZOR_FIXTURES "/workbooks/other-formats";

class ImportFormatsTest : public ::testing::Test {
  protected:
    // The fixture (a file or a package folder) under another name.
    std::string copied(const char* fixture, const char* as) {
        const fs::path to = dir_ / as;
        fs::copy(kOther / fixture, to, fs::copy_options::recursive);
        return to.string();
    }

    test::TempFolder dir_{"zor-formats"};
};

TEST_F(ImportFormatsTest, UnreadFormatsAreRefusedByTheirContentWhateverTheirName) {
    struct Case {
        const char* fixture;
        const char* as;
        const char* names;  // part of the refusal
    } cases[] = {
        {"students.xlsb", "a.xlsb", "Excel 二进制工作簿（.xlsb）"},
        {"students.xlsb", "b.xlsx", "Excel 二进制工作簿（.xlsb）"},
        {"students.et", "c.et", "WPS 表格文件"},
        {"students.et", "d.xls", "WPS 表格文件"},  // its own stream tells it
        {"template.ett", "e.ett", "WPS 表格文件"},
        {"students.numbers", "f.numbers", "Apple Numbers 表格"},
        {"students.numbers", "g.xlsx", "Apple Numbers 表格"},
        {"package.numbers", "h.numbers", "Apple Numbers 表格"},
    };
    for (const auto& c : cases) {
        const std::string file = copied(c.fixture, c.as);
        const StudentImport read = importStudentFile(file);
        EXPECT_TRUE(read.rows.empty()) << c.as;
        EXPECT_TRUE(read.error.starts_with("文件“" + file + "”是 ")) << read.error;
        EXPECT_NE(read.error.find(c.names), std::string::npos) << read.error;
        EXPECT_NE(read.error.find("xlsx"), std::string::npos) << read.error;
    }
}

// Nothing but the name says WPS: under an .xls name the .xls reader's reason stands.
TEST_F(ImportFormatsTest, ACompoundFileWithoutWorkbookKeepsTheXlsReasonUnderAnXlsName) {
    const StudentImport read = importStudentFile(copied("template.ett", "book.xls"));
    EXPECT_NE(read.error.find("没有 Workbook 数据流"), std::string::npos) << read.error;
}

TEST(ImportFormats, EveryFormatIsReadOrRefusedWithAWayToAnXlsx) {
    for (const ImportFormat& format : importFormats()) {
        EXPECT_FALSE(format.extensions.empty()) << format.name;
        if (format.offered()) continue;
        EXPECT_TRUE(format.refusal.starts_with("是 ")) << format.name;
        EXPECT_NE(format.refusal.find("xlsx"), std::string_view::npos) << format.name;
    }
    EXPECT_EQ(importFilePatterns(),
              "*.xls *.xml *.htm *.html *.ods *.xlsx *.csv *.txt *.mdb *.accdb");
    EXPECT_EQ(importFormatsHelp(),
              "Excel 97-2003 工作簿 (.xls)、Excel 2003 XML 表格 (.xls .xml)、网页表格 (.xls .htm "
              ".html)、OpenDocument 表格 (.ods)、Excel 工作簿 (.xlsx)、文本文件 (.csv "
              ".txt)、Access 数据库 (.mdb .accdb)");
}

}  // namespace
}  // namespace zor
