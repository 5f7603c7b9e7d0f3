/*
 * Counts the stored students by the chosen columns and prints the table as tab-separated lines.
 * The column names are resolved before the data source is opened, so a bad option costs no
 * database access. The printed table and the optional workbook are both made from one grid, and so
 * hold the same cells.
 */
#include "cli/cmd_stats.h"

#include <CLI/CLI.hpp>

#include <ostream>
#include <vector>

#include "cli/batch_steps.h"
#include "cli/exit_codes.h"
#include "cli/tsv_rows.h"
#include "data/store/student_stats.h"
#include "data/store/transaction.h"
#include "data/text/date.h"
#include "exchange/workbook_writer.h"

namespace zor {

namespace {

// The columns "--by" names ("系,年级" or "系，年级"); an empty list after a
// message on `err` when it names another column, repeats one, or names more than two.
std::vector<int> groupingsOf(const std::string& text, std::ostream& err) {
    std::vector<int> by;
    std::string rest = text;
    // The full-width comma takes three bytes in UTF-8, hence the 3; afterwards only ASCII commas
    // separate names.
    for (std::size_t at; (at = rest.find("，")) != std::string::npos;) rest.replace(at, 3, ",");
    std::size_t start = 0;
    // With <= an empty name after a trailing comma is looked up too. For "系,年级" (10 bytes) the
    // first name ends at 3, the second runs from 4 to 10, and start becomes 11, which ends the
    // loop.
    while (start <= rest.size()) {
        const std::size_t end = std::min(rest.find(',', start), rest.size());
        const std::string name(trimSpaces(std::string_view(rest).substr(start, end - start)));
        const int column = countableColumnNamed(name);
        if (column < 0) {
            err << "不能按“" << name
                << "”统计；可以按：系、年级、性别、户口所在地、低保标志、缴费年限\n";
            return {};
        }
        // Comparing with the first column is enough: a third name that repeats the second is
        // refused by the size check below.
        if (!by.empty() && by.front() == column) {
            err << "“" << name << "”重复了\n";
            return {};
        }
        by.push_back(column);
        start = end + 1;
    }
    if (by.size() > 2) {
        err << "最多按两列统计\n";
        return {};
    }
    return by;
}

}  // namespace

const char* StatsCommand::description() const {
    return "按一列或两列统计数据源 zor 中的学生人数（含合计），以制表符分隔写到标准输出";
}

void StatsCommand::configure(CLI::App& sub) {
    sub.add_option(
           "--by", by_,
           "按哪一列或哪两列统计（逗号分隔）：系、年级、性别、户口所在地、低保标志、缴费年限")
        ->capture_default_str();
    sub.add_option("--out", out_, "把统计表另写成这个 .xlsx 工作簿");
}

int StatsCommand::run(CliIo& io) {
    const std::vector<int> by = groupingsOf(by_, io.err);
    if (by.empty()) return kExitUsage;
    Transaction& sqlca = SQLCA();
    if (!openDataSource(sqlca, io.err)) return kExitUsage;
    StudentCounts counts;
    if (!countStudents(sqlca, by, counts)) {
        reportReadFailure(io.err, "统计失败：", sqlca);
        return kExitUsage;
    }
    const std::vector<std::vector<std::string>> grid = counts.grid();
    TsvWriter out(io.out);
    for (const auto& line : grid) {
        const std::vector<TextView> fields(line.begin(), line.end());
        out.writeFields(fields);
    }
    // Pushes the table out before the export, so it is already printed if the workbook cannot be
    // written.
    out.flush();
    if (out_.empty()) return kExitOk;
    const std::string error =
        exportCountTable(counts.title(), formatIsoDay(localToday()), grid, out_);
    if (error.empty()) return kExitOk;
    io.err << "导出失败：" << error << '\n';
    return kExitUsage;
}

}  // namespace zor
