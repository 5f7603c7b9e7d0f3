/*
 * Reads the student list through a view bound to the opened data source, then hands the same rows
 * to one of two outputs, chosen by whether OUT was given.
 */
#include "cli/cmd_dump.h"

#include <CLI/CLI.hpp>

#include <ostream>

#include "cli/batch_steps.h"
#include "cli/exit_codes.h"
#include "cli/tsv_rows.h"
#include "data/store/transaction.h"
#include "data/store/views.h"

namespace zor {

const char* DumpCommand::description() const {
    return "把数据源 zor 中的学生（按学生列表的顺序）写成工作簿，或以制表符分隔写到标准输出";
}

void DumpCommand::configure(CLI::App& sub) {
    sub.add_option("OUT", out_, "要写的 .xlsx 文件（省略时写到标准输出）");
}

int DumpCommand::run(CliIo& io) {
    Transaction& sqlca = SQLCA();
    if (!openDataSource(sqlca, io.err)) return kExitUsage;
    DataView list(viewD1());
    list.setTransObject(sqlca);
    // Only a negative result is a failure; a list without students goes on to the output step like
    // any other.
    if (list.retrieve() < 0) {
        reportReadFailure(io.err, "读取学生信息失败：", sqlca);
        return kExitUsage;
    }
    if (out_.empty()) {
        TsvWriter out(io.out);
        out.write(list.rows());
        out.flush();
        return kExitOk;
    }
    // out_ is not empty here, so a workbook is always wanted and false means that writing it
    // failed.
    return exportIfWanted(list.rows(), out_, io.err) ? kExitOk : kExitUsage;
}

}  // namespace zor
