// The statistics printed to PDF on the offscreen platform and read back with
// pdftotext: a table longer than a page goes on with its header row on the
// next, and the chart follows the table.
#include "ui/print_stats.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <filesystem>
#include <string>
#include <vector>

#include "data/store/student_stats.h"
#include "exchange/print_layout.h"
#include "support/shell_command.h"
#include "support/temp_folder.h"
#include "ui/print_students.h"

namespace zor {
namespace {

namespace fs = std::filesystem;

std::string pageText(const fs::path& pdf, int page) {
    return test::runShell("pdftotext -layout -f " + std::to_string(page) + " -l " +
                          std::to_string(page) + " '" + pdf.string() + "' -")
        .output;
}

TEST(PrintStats, ALongTableGoesOnWithItsHeaderAndTheChartFollows) {
    const test::TempFolder dir("zor-print-stats");
    const fs::path pdf = dir / "stats.pdf";
    std::vector<StoredGroup> groups;
    for (int i = 1; i <= 60; ++i)
        groups.push_back(StoredGroup{{"系" + std::to_string(100 + i), std::nullopt}, i});
    const std::vector<int> by{col::kDepartment};
    const StudentCounts counts = tabulate(by, groups);
    {
        QPrinter printer(QPrinter::HighResolution);
        setPdfOutput(printer, QString::fromStdString(pdf.string()));
        const int pages =
            printStudentCounts(counts, printer, {"学生人数统计（按系）", "2027-01-02"});
        EXPECT_GE(pages, 2);
    }
    const std::string first = pageText(pdf, 1);
    const std::string second = pageText(pdf, 2);
    EXPECT_NE(first.find("2027-01-02"), std::string::npos) << first;
    EXPECT_NE(first.find("系101"), std::string::npos) << first;
    EXPECT_EQ(first.find("系160"), std::string::npos) << first;
    // The heading and the header row again, then the rest of the rows and the totals.
    EXPECT_NE(second.find("学生人数统计（按系）"), std::string::npos) << second;
    EXPECT_NE(second.find("人数"), std::string::npos) << second;
    EXPECT_NE(second.find("系160"), std::string::npos) << second;
    EXPECT_NE(second.find("1830"), std::string::npos) << second;  // 1 + 2 + … + 60
    // The chart, with its own title, on the last page.
    const int pages = std::stoi(
        test::runShell("pdfinfo '" + pdf.string() + "' | sed -n 's/^Pages: *//p'").output);
    const std::string last = pageText(pdf, pages);
    const std::string title = "学生人数统计（按系）";
    EXPECT_NE(last.find(title, last.find(title) + 1), std::string::npos) << last;
}

}  // namespace
}  // namespace zor
