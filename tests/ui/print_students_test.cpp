// Prints student lists to PDF on the offscreen platform and reads the pages
// back with pdftotext and pdfinfo.
#include "ui/print_students.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <QString>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/rows/row_buffer.h"
#include "data/tables/schema.h"
#include "exchange/print_layout.h"
#include "support/recorded_progress.h"
#include "support/shell_command.h"
#include "support/temp_folder.h"

namespace zor {
namespace {

namespace fs = std::filesystem;

std::string run(const std::string& cmd) {
    test::ShellOutcome r = test::runShell(cmd);
    EXPECT_EQ(r.status, 0) << cmd;
    return std::move(r.output);
}

std::vector<Text> student(int i) {
    std::vector<Text> r(col::kStudentCount);
    r[col::kDepartment] = "计算机系";
    r[col::kGrade] = "2018级";
    r[col::kName] = "学生" + std::to_string(i);
    r[col::kSex] = "2";
    char id[32];
    std::snprintf(id, sizeof id, "41010519900307%04d", i);
    r[col::kPeopleId] = std::string(id);
    r[col::kBirthDate] = "1990-03-07";
    r[col::kEnrolMonth] = "201809";
    r[col::kGraduationMonth] = "202207";
    r[col::kAddress] = "郑州市文化路";
    r[col::kResidence] = "0";
    r[col::kLowIncome] = "1";
    r[col::kYearsPaid] = "3";
    return r;
}

class PrintStudentsTest : public ::testing::Test {
  protected:
    // Prints to a PDF file; returns the pages printStudentList reported.
    int printToPdf(const RowBuffer& rows, WorkProgress* progress = nullptr,
                   const PrintHeading& heading = {}) {
        QPrinter printer(QPrinter::HighResolution);
        setPdfOutput(printer, QString::fromStdString(pdf().string()));
        return printStudentList(rows, printer, heading, progress);
    }
    fs::path pdf() const { return dir_ / "list.pdf"; }
    std::string pageText(int page) const {
        // -raw keeps the text in drawing order, with the spaces of "第 1 页 / 共 2 页".
        return run("pdftotext -raw -f " + std::to_string(page) + " -l " + std::to_string(page) +
                   " '" + pdf().string() + "' -");
    }
    // One "Name:   value" line of pdfinfo.
    std::string infoField(const std::string& name) const {
        const std::string info = run("pdfinfo '" + pdf().string() + "'");
        const std::size_t at = info.find("\n" + name + ":");
        if (at == std::string::npos) return {};
        const std::size_t from = info.find_first_not_of(' ', at + name.size() + 2);
        return info.substr(from, info.find('\n', from) - from);
    }

    test::TempFolder dir_{"zor-print"};
};

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(PrintStudentsTest, AMultiPageListRepeatsHeadersAndEndsWithTheCounts) {
    RowBuffer rows(col::kStudentCount);
    std::vector<std::vector<Text>> list;
    for (int i = 0; i < 150; ++i) list.push_back(student(i));
    list[0][col::kName] = "张三";
    list[0][col::kSex] = "9";
    list[0][col::kResidence] = "1";
    list[0][col::kBirthDate] = "1990-03-07 08:30:00";
    list[1][col::kPeopleId] = list[2][col::kPeopleId];  // one number twice
    list[3][col::kPeopleId] = std::nullopt;             // not counted at all
    rows.appendRows(std::move(list));

    const int pages = printToPdf(rows);
    ASSERT_GT(pages, 1);
    EXPECT_EQ(infoField("Pages"), std::to_string(pages));
    // A4 landscape: wider than high.
    const std::string size = infoField("Page size");
    double width = 0, height = 0;
    ASSERT_EQ(std::sscanf(size.c_str(), "%lf x %lf", &width, &height), 2) << size;
    EXPECT_TRUE(has(size, "(A4)")) << size;
    EXPECT_GT(width, height);

    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const std::string text = pageText(page);
        for (const auto& c : studentTable().columns)
            EXPECT_TRUE(has(text, std::string(c.name))) << c.name;
        EXPECT_TRUE(
            has(text, "第 " + std::to_string(page) + " 页 / 共 " + std::to_string(pages) + " 页"))
            << text;
        EXPECT_EQ(has(text, "记录数"), page == pages);
    }

    const std::string first = pageText(1);
    EXPECT_TRUE(has(first, "张三"));
    // Codes by their display texts, the birth date without its time.
    // (未说明性别 is wider than the narrow 性别 column even in the smallest size.)
    EXPECT_TRUE(has(first, "未说"));
    EXPECT_TRUE(has(first, " 郑州 "));
    EXPECT_TRUE(has(first, "非郑州"));
    EXPECT_TRUE(has(first, " 是 "));
    // An 18-character identity number is never cut.
    EXPECT_TRUE(has(first, "410105199003070004"));
    EXPECT_TRUE(has(first, "1990-03-07"));
    EXPECT_FALSE(has(first, "08:30"));

    const std::string last = pageText(pages);
    EXPECT_TRUE(has(last, "记录数149")) << last;
    EXPECT_TRUE(has(last, "人数148")) << last;
    EXPECT_TRUE(has(last, "学生149"));
}

TEST_F(PrintStudentsTest, EveryPageBeginsWithTheListsTitleAndTheDay) {
    RowBuffer rows(col::kStudentCount);
    std::vector<std::vector<Text>> list;
    for (int i = 0; i < 80; ++i) list.push_back(student(i));
    rows.appendRows(std::move(list));
    const int pages = printToPdf(rows, nullptr, {"正确学生信息", "2024-01-31"});
    ASSERT_GT(pages, 1);
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const std::string text = pageText(page);
        // Above the header row: the title comes before the first header.
        EXPECT_LT(text.find("正确学生信息"), text.find(std::string(viewD1().columns[0].header)));
        EXPECT_TRUE(has(text, "2024-01-31")) << text;
        EXPECT_TRUE(has(text, pageFooterText(std::size_t(page), std::size_t(pages))));
    }
}

// The print run tells of each page before it is painted, and of the end.
TEST_F(PrintStudentsTest, APrintRunTellsOfEachPage) {
    RowBuffer rows(col::kStudentCount);
    std::vector<std::vector<Text>> list;
    for (int i = 0; i < 150; ++i) list.push_back(student(i));
    rows.appendRows(std::move(list));
    test::RecordedProgress pages;
    const int printed = printToPdf(rows, &pages);
    ASSERT_GT(printed, 2);
    const auto total = static_cast<std::size_t>(printed);
    ASSERT_EQ(pages.reports.size(), total + 1);
    for (std::size_t p = 0; p <= total; ++p) EXPECT_EQ(pages.reports[p], std::make_pair(p, total));
}

TEST_F(PrintStudentsTest, AnEmptyListPrintsOnePageWithHeadersAndZeroCounts) {
    RowBuffer rows(col::kStudentCount);
    ASSERT_EQ(printToPdf(rows), 1);
    const std::string text = pageText(1);
    EXPECT_TRUE(has(text, "身份证号"));
    EXPECT_TRUE(has(text, "记录数0"));
    EXPECT_TRUE(has(text, "人数0"));
    EXPECT_TRUE(has(text, "第 1 页 / 共 1 页"));
}

// pdftotext puts each printed line of a wrapped cell on a line of its own;
// without the line breaks a wrapped value reads as it was stored.
std::string withoutLineBreaks(std::string text) {
    std::erase(text, '\n');
    return text;
}

TEST_F(PrintStudentsTest, ALongValueWrapsInItsColumnAndIsPrintedWhole) {
    RowBuffer rows(col::kStudentCount);
    std::vector<Text> r = student(1);
    std::string address;
    for (int i = 0; i < 40; ++i) address += "河南省郑州市";
    address += "末尾";
    r[col::kAddress] = address;
    r[col::kName] = "古丽娜尔·买买提";
    rows.appendRows({r, student(2)});
    ASSERT_EQ(printToPdf(rows), 1);
    const std::string text = pageText(1);
    EXPECT_FALSE(has(text, "…")) << text;
    const std::string joined = withoutLineBreaks(text);
    EXPECT_TRUE(has(joined, address)) << text;
    EXPECT_TRUE(has(joined, "古丽娜尔·买买提")) << text;
    // The row below the grown one is still there, and so are the counts.
    EXPECT_TRUE(has(text, "学生2"));
    EXPECT_TRUE(has(text, "记录数2"));
}

TEST_F(PrintStudentsTest, ARowTallerThanAPageRunsOnOverThePages) {
    RowBuffer rows(col::kStudentCount);
    std::vector<Text> r = student(1);
    std::string address;
    for (int i = 0; i < 60; ++i) address += "第" + std::to_string(100 + i) + "号河南省郑州市";
    r[col::kAddress] = address;
    // Nothing printed after the address in its row, so that its pieces meet
    // across the page break.
    r[col::kResidence] = r[col::kLowIncome] = r[col::kYearsPaid] = std::nullopt;
    rows.appendRows({student(0), r, student(2)});
    const int pages = printToPdf(rows);
    ASSERT_GT(pages, 1);
    std::string joined;
    for (int page = 1; page <= pages; ++page) {
        const std::string text = pageText(page);
        // Leave out the header row (the first line) and the footer.
        const std::size_t body = text.find('\n') + 1;
        ASSERT_TRUE(has(text.substr(0, body), "家庭住址")) << text;
        const std::size_t footer = text.find("第 " + std::to_string(page) + " 页");
        ASSERT_NE(footer, std::string::npos);
        joined += withoutLineBreaks(text.substr(body, footer - body));
    }
    EXPECT_TRUE(has(joined, address)) << joined;
    EXPECT_TRUE(has(pageText(pages), "学生2"));
}

}  // namespace
}  // namespace zor
