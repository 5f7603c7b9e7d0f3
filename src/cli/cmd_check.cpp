/*
 * Checks a file's rows in memory and sorts them into correct and erroneous. The options land in
 * members that run() then uses in a fixed order: column mapping, import, check, exports, counts. A
 * step that fails ends the run with its own exit code, so the counts appear only after the wanted
 * exports succeeded.
 */
#include "cli/cmd_check.h"

#include <CLI/CLI.hpp>

#include <ostream>

#include "cli/batch_steps.h"
#include "cli/columns_option.h"
#include "cli/exit_codes.h"
#include "cli/today_option.h"
#include "data/tables/schema.h"
#include "exchange/import_formats.h"
#include "validation/batch_check.h"

namespace zor {

const char* CheckCommand::description() const {
    return "导入工作簿并做数据校验（不用数据库），可把正确与有误的行分别导出";
}

void CheckCommand::configure(CLI::App& sub) {
    sub.add_option("FILE", file_, importFormatsHelp())->required();
    addTodayOption(sub, today_);
    sub.add_option("--correct", correct_, "正确学生信息导出到此 .xlsx");
    sub.add_option("--errors", errors_, "有误学生信息导出到此 .xlsx（M 列为错误原因）");
    addColumnsOption(sub, columns_);
}

int CheckCommand::run(CliIo& io) {
    const Date today = todayFromOption(today_);
    RowBuffer rows(col::kStudentCount);
    RowBuffer erroneous(col::kStudentCount);
    ColumnMapping mapping;
    if (const int code = columnsForFile(file_, columns_, mapping, io.err); code != kExitOk)
        return code;
    if (!importInto(file_, mapping, rows, io.err)) return kExitUnreadable;
    // Erroneous rows leave `rows` for `erroneous`, so the two counts add up to the total: 10 rows
    // with 2 faulty print "rows 10 correct 8 erroneous 2" and return kExitErroneous. The empty
    // TextSet means no stored numbers are compared.
    runBatchCheck(rows, erroneous, TextSet(), today);
    if (!exportIfWanted(rows, correct_, io.err) ||
        !exportIfWanted(erroneous, errors_, io.err, true))
        return kExitUsage;
    io.out << "rows " << rows.rowCount() + erroneous.rowCount() << " correct " << rows.rowCount()
           << " erroneous " << erroneous.rowCount() << '\n';
    return erroneous.rowCount() ? kExitErroneous : kExitOk;
}

}  // namespace zor
